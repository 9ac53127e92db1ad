#include "errors/platform_errors.h"

#include <cerrno>

namespace tilekml {

ErrorCode mapPlatformError(int platformError) {
  switch (platformError) {
    case EINVAL:  // invalid parameter
    case ENOSYS:  // invalid function
    case EBADF:
      return ERR_INVALID_ARGUMENT;
    case ENOENT:   // file not found
    case ENOTDIR:  // path not found
      return ERR_FILE_NOT_FOUND;
    case EMFILE:  // too many open files
    case ENFILE:
      return ERR_TOO_MANY_FILES;
    case EACCES:  // access denied
    case EPERM:
    case EBUSY:  // sharing or lock violation
    case ETXTBSY:
    case EDEADLK:
    case ENOLCK:
      return ERR_ACCESS_DENIED;
    case ENOMEM:  // not enough memory
    case EFAULT:
      return ERR_OUT_OF_MEMORY;
    case ENOEXEC:  // bad format
      return ERR_BAD_DISK;
    case ENODEV:  // invalid drive
    case EXDEV:   // not the same device
    case ENXIO:   // drive not ready
#ifdef ENOMEDIUM  // no medium in the drive: not every system has the number
    case ENOMEDIUM:
#endif
      return ERR_DRIVE_NOT_READY;
    case EROFS:  // write protected
      return ERR_WRITE_PROTECTED;
    case ENOSPC:  // disk full
    case EDQUOT:
    case EFBIG:
    case EIO:  // write fault
      return ERR_DISK_FULL;
    case EOPNOTSUPP:  // not supported
      return ERR_NOT_SUPPORTED;
    case EEXIST:  // file exists
      return ERR_FILE_EXISTS;
    case ENAMETOOLONG:  // file name too long
      return ERR_NAME_TOO_LONG;
    case EISDIR:  // invalid name: a directory where a file was meant
    case EILSEQ:
      return ERR_BAD_FILE_NAME;
    case ELOOP:  // open failed
      return ERR_FILE_NOT_FOUND;
    default:
      return ERR_INTERNAL;
  }
}

}  // namespace tilekml
