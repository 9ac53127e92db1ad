// The copy into the final file, which moves blocks: every byte of the work
// file but its last, whatever its length against the block's.
#include <gtest/gtest.h>

#include <string>

#include "files/channel_buffer.h"
#include "files/file_test_support.h"
#include "overlay/final_output.h"
#include "overlay/kml_document.h"
#include "run/run_frame.h"
#include "support/fake_terminal.h"

namespace tilekml {
namespace {

using FinalOutputTest = FileTest;

TEST_F(FinalOutputTest, TheFinalFileIsTheWorkFileWithoutItsLastByte) {
  const std::size_t block = CHANNEL_BUFFER_SIZE;
  for (std::size_t size :
       {std::size_t{0}, std::size_t{1}, std::size_t{2}, block, block + 1, block + 2, 2 * block + 1, 3 * block - 7}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    const std::string work = patternOf(size);
    writeBytes(WORK_FILE_NAME, work);
    testing::FakeTerminal terminal;
    Runtime rt;
    rt.store = StoreRoots{};  // no store: nothing may touch the real home
    int status = startRun(rt, terminal, "TILEKML", [](Runtime& r) { finaliseOutput(r, "out"); });
    EXPECT_EQ(status, EXIT_AFTER_END);
    EXPECT_EQ(readBytes("out.kml"), work.substr(0, size == 0 ? 0 : size - 1));
    EXPECT_FALSE(exists(WORK_FILE_NAME));
    std::filesystem::remove("out.kml");
  }
}

}  // namespace
}  // namespace tilekml
