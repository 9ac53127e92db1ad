#include "layers/zip_writer.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <algorithm>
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
// The file is written once this much is waiting, in one call.
constexpr std::size_t STREAM_BLOCK = 1 << 20;
constexpr std::size_t DEFLATED_BLOCK = 64 * 1024;

Stream& streamOf(voidpf stream) { return *static_cast<Stream*>(stream); }

bool writeAt(Stream& s, const char* bytes, std::size_t size, std::uint64_t at) {
  while (size > 0) {
    ssize_t written = ::pwrite(s.fd, bytes, size, static_cast<off_t>(at));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (s.error == 0) s.error = written < 0 ? errno : ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    at += static_cast<std::uint64_t>(written);
  }
  return true;
}

bool flushStream(Stream& s) {
  if (s.buffer.empty()) return s.error == 0;
  const bool written = writeAt(s, s.buffer.data(), s.buffer.size(), s.bufferStart);
  s.fileEnd = std::max(s.fileEnd, s.bufferStart + s.buffer.size());
  s.buffer.clear();
  return written;
}

voidpf ZCALLBACK openStream(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK readStream(voidpf, voidpf stream, void*, uLong) {
  streamOf(stream).error = EBADF;  // the archive is only written
  return 0;
}

// Bytes land in the buffer while they continue it or fall inside it (the
// sizes minizip puts into an entry's header once the entry is written);
// anywhere else the buffer goes to the file first.
uLong ZCALLBACK writeStream(voidpf, voidpf stream, const void* data, uLong size) {
  Stream& s = streamOf(stream);
  if (s.error != 0) return 0;
  const char* bytes = static_cast<const char*>(data);
  const std::uint64_t bufferEnd = s.bufferStart + s.buffer.size();
  if (s.position < s.bufferStart || s.position > bufferEnd) {
    if (!flushStream(s)) return 0;
    s.bufferStart = s.position;
  }
  const auto offset = static_cast<std::size_t>(s.position - s.bufferStart);
  const std::size_t overlap = std::min<std::size_t>(size, s.buffer.size() - offset);
  std::memcpy(s.buffer.data() + offset, bytes, overlap);
  s.buffer.append(bytes + overlap, size - overlap);
  s.position += size;
  if (s.buffer.size() >= STREAM_BLOCK && s.position == s.bufferStart + s.buffer.size()) {
    const std::uint64_t end = s.position;
    if (!flushStream(s)) return 0;
    s.bufferStart = end;
  }
  return size;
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
    case ZLIB_FILEFUNC_SEEK_END:
      s.position = std::max(s.fileEnd, s.bufferStart + s.buffer.size()) + offset;
      return 0;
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
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

ZipWriter::ZipWriter(std::string shown, void* archive, std::unique_ptr<Stream> stream)
    : shown_(std::move(shown)), archive_(archive), stream_(std::move(stream)) {}

ZipWriter::~ZipWriter() {
  // An archive that was not finished is abandoned: its file is discarded by
  // whoever made it, so only the memory is freed here.
  if (archive_ != nullptr) zipClose(archive_, nullptr);
  if (deflaterReady_) deflateEnd(&deflater_);
}

Result<std::unique_ptr<ZipWriter>> ZipWriter::open(int fd, std::string shown) {
  auto stream = std::make_unique<Stream>();
  stream->fd = fd;
  stream->buffer.reserve(STREAM_BLOCK + DEFLATED_BLOCK);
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
  std::unique_ptr<ZipWriter> writer(new ZipWriter(std::move(shown), archive, std::move(stream)));
  // Raw deflate (no zlib header), as a zip entry holds it.
  if (deflateInit2(&writer->deflater_, DEFLATE_LEVEL, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    return Refusal{writer->shown_ + ": cannot start deflating", ENOMEM};
  }
  writer->deflaterReady_ = true;
  writer->deflated_.resize(DEFLATED_BLOCK);
  return writer;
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
  compression_ = header.compression;
  const bool deflate = compression_ == Compression::DEFLATE;
  // Raw: the bytes handed over are already as they are stored, deflated
  // here or kept as they came; the size and checksum come at the end.
  int result =
      zipOpenNewFileInZip4_64(archive_, header.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              deflate ? Z_DEFLATED : 0, deflate ? DEFLATE_LEVEL : 0, 1, -MAX_WBITS, DEF_MEM_LEVEL,
                              Z_DEFAULT_STRATEGY, nullptr, 0, 0, isAscii(header.name) ? 0 : UTF8_NAME_FLAG, 0);
  if (result != ZIP_OK) return failed("add " + header.name, result);
  if (deflate && deflateReset(&deflater_) != Z_OK) return failed("deflate " + header.name, Z_STREAM_ERROR);
  entrySize_ = 0;
  entryCrc_ = crc32(0, nullptr, 0);
  ++entries_;
  return DONE;
}

Result<> ZipWriter::deflateInto(const char* bytes, std::size_t size, int flush) {
  deflater_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
  deflater_.avail_in = static_cast<uInt>(size);
  do {
    deflater_.next_out = reinterpret_cast<Bytef*>(deflated_.data());
    deflater_.avail_out = static_cast<uInt>(deflated_.size());
    const int result = deflate(&deflater_, flush);
    if (result == Z_STREAM_ERROR) return failed("deflate", result);
    const auto produced = static_cast<unsigned>(deflated_.size() - deflater_.avail_out);
    if (produced > 0) {
      const int written = zipWriteInFileInZip(archive_, deflated_.data(), produced);
      if (written != ZIP_OK) return failed("write", written);
    }
  } while (deflater_.avail_out == 0);
  return DONE;
}

Result<> ZipWriter::write(std::string_view bytes) {
  if (!status_.ok()) return status_;
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), UINT_MAX / 2);
    entryCrc_ = crc32(entryCrc_, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
    entrySize_ += piece;
    if (compression_ == Compression::DEFLATE) {
      if (Result<> deflated = deflateInto(bytes.data(), piece, Z_NO_FLUSH); !deflated.ok()) return deflated;
    } else {
      const int written = zipWriteInFileInZip(archive_, bytes.data(), static_cast<unsigned>(piece));
      if (written != ZIP_OK) return failed("write", written);
    }
    bytes.remove_prefix(piece);
  }
  return DONE;
}

Result<> ZipWriter::end() {
  if (!status_.ok()) return status_;
  if (compression_ == Compression::DEFLATE) {
    if (Result<> finished = deflateInto(nullptr, 0, Z_FINISH); !finished.ok()) return finished;
  }
  int result = zipCloseFileInZipRaw64(archive_, entrySize_, entryCrc_);
  if (result != ZIP_OK) return failed("end an entry", result);
  return DONE;
}

Result<> ZipWriter::finish() {
  if (!status_.ok()) return status_;
  void* archive = archive_;
  archive_ = nullptr;
  int result = zipClose(archive, nullptr);
  if (result != ZIP_OK) return failed("write the archive's directory", result);
  if (!flushStream(*stream_)) return failed("write the archive", ZIP_ERRNO);
  return DONE;
}

}  // namespace tilekml::layers
