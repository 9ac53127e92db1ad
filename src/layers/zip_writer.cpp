#include "layers/zip_writer.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace tilekml::layers {
namespace {

using Stream = ZipWriter::Stream;

// The fastest deflate level: repetitive KML still shrinks about thirtyfold,
// in a third of the default level's time.
constexpr int DEFLATE_LEVEL = 1;
// Bit 11 of the general purpose flags: the entry's name is UTF-8.
constexpr uLong UTF8_NAME_FLAG = 1u << 11;

Stream& streamOf(voidpf stream) { return *static_cast<Stream*>(stream); }

voidpf ZCALLBACK openStream(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readStream(voidpf, voidpf stream, void*, uLong) {
  streamOf(stream).error = EBADF;  // the archive is only written
  return 0;
}

uLong ZCALLBACK writeStream(voidpf, voidpf stream, const void* buffer, uLong size) {
  Stream& s = streamOf(stream);
  const char* bytes = static_cast<const char*>(buffer);
  uLong done = 0;
  while (done < size) {
    ssize_t written = ::pwrite(s.fd, bytes + done, size - done, static_cast<off_t>(s.position));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (s.error == 0) s.error = written < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<uLong>(written);
    s.position += static_cast<std::uint64_t>(written);
  }
  return done;
}

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream) { return streamOf(stream).position; }

long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  Stream& s = streamOf(stream);
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      s.position = offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_CUR:
      s.position += offset;
      return 0;
    case ZLIB_FILEFUNC_SEEK_END: {
      off_t end = ::lseek(s.fd, 0, SEEK_END);
      if (end < 0) return -1;
      s.position = static_cast<std::uint64_t>(end) + offset;
      return 0;
    }
    default:
      return -1;
  }
}

int ZCALLBACK closeStream(voidpf, voidpf) { return 0; }

int ZCALLBACK errorOfStream(voidpf, voidpf stream) { return streamOf(stream).error; }

tm_zip zipTime(std::time_t modified) {
  std::tm local = {};
  ::localtime_r(&modified, &local);
  tm_zip time = {};
  time.tm_sec = static_cast<uInt>(local.tm_sec);
  time.tm_min = static_cast<uInt>(local.tm_min);
  time.tm_hour = static_cast<uInt>(local.tm_hour);
  time.tm_mday = static_cast<uInt>(local.tm_mday);
  time.tm_mon = static_cast<uInt>(local.tm_mon);
  time.tm_year = static_cast<uInt>(local.tm_year + 1900);
  return time;
}

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

ZipWriter::ZipWriter(std::string shown, void* archive, std::unique_ptr<Stream> stream)
    : shown_(std::move(shown)), archive_(archive), stream_(std::move(stream)) {}

ZipWriter::~ZipWriter() {
  // An archive that was not finished is abandoned: its file is discarded by
  // whoever made it, so only minizip's memory is freed here.
  if (archive_ != nullptr) zipClose(archive_, nullptr);
}

Result<std::unique_ptr<ZipWriter>> ZipWriter::open(int fd, std::string shown) {
  auto stream = std::make_unique<Stream>();
  stream->fd = fd;
  zlib_filefunc64_def functions = {};
  functions.zopen64_file = openStream;
  functions.zread_file = readStream;
  functions.zwrite_file = writeStream;
  functions.ztell64_file = tellStream;
  functions.zseek64_file = seekStream;
  functions.zclose_file = closeStream;
  functions.zerror_file = errorOfStream;
  functions.opaque = stream.get();
  zipFile archive = zipOpen2_64(shown.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (archive == nullptr) {
    return Refusal{shown + ": cannot start the archive", stream->error != 0 ? stream->error : EIO};
  }
  return std::unique_ptr<ZipWriter>(new ZipWriter(std::move(shown), archive, std::move(stream)));
}

Result<> ZipWriter::failed(std::string_view step, int result) {
  int error = stream_->error != 0 ? stream_->error : (result == ZIP_ERRNO ? errno : EIO);
  std::string reason = stream_->error != 0 ? std::error_code(error, std::generic_category()).message()
                                           : "the archive library failed (" + std::to_string(result) + ")";
  status_ = Refusal{shown_ + ": cannot " + std::string(step) + ": " + reason, error};
  return status_;
}

Result<> ZipWriter::begin(const EntryHeader& header) {
  if (!status_.ok()) return status_;
  if (entries_ == ZIP_MAX_ENTRIES) {
    status_ = Refusal{shown_ + ": more than " + std::to_string(ZIP_MAX_ENTRIES) + " entries for one archive", EFBIG};
    return status_;
  }
  zip_fileinfo info = {};
  info.tmz_date = zipTime(header.modified);
  const bool deflate = header.compression == Compression::DEFLATE;
  int result =
      zipOpenNewFileInZip4_64(archive_, header.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              deflate ? Z_DEFLATED : 0, deflate ? DEFLATE_LEVEL : 0, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, nullptr, 0, 0, isAscii(header.name) ? 0 : UTF8_NAME_FLAG, 0);
  if (result != ZIP_OK) return failed("add " + header.name, result);
  entryOpen_ = true;
  ++entries_;
  return DONE;
}

Result<> ZipWriter::write(std::string_view bytes) {
  if (!status_.ok()) return status_;
  while (!bytes.empty()) {
    const auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), UINT_MAX / 2));
    int result = zipWriteInFileInZip(archive_, bytes.data(), piece);
    if (result != ZIP_OK) return failed("write", result);
    bytes.remove_prefix(piece);
  }
  return DONE;
}

Result<> ZipWriter::end() {
  if (!status_.ok()) return status_;
  entryOpen_ = false;
  int result = zipCloseFileInZip(archive_);
  if (result != ZIP_OK) return failed("end an entry", result);
  return DONE;
}

Result<> ZipWriter::finish() {
  if (!status_.ok()) return status_;
  void* archive = archive_;
  archive_ = nullptr;
  int result = zipClose(archive, nullptr);
  if (result != ZIP_OK) return failed("write the archive's directory", result);
  return DONE;
}

}  // namespace tilekml::layers
