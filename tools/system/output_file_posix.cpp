// output_file_posix.cpp -- the output file of convert, replaced beside itself on POSIX systems.
#include "system/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zopdic {
namespace {

bool Fail(std::string& error, int number) {
  error = std::strerror(number);
  return false;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes bytes to a new file beside path and renames it to path. old is what stat said
// of the file that path names, or null when there is none.
bool ReplaceRegularFile(const std::string& path, const struct stat* old, std::string_view bytes,
                        std::string& error) {
  // Renaming asks only the folder's permission: the file's own is asked here.
  if (old && faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return Fail(error, errno);
  mode_t mode = 0;
  if (old) {
    mode = old->st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string temp = path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return Fail(error, errno);
  if (old && fchown(fd, old->st_uid, old->st_gid) != 0) {
    // Not allowed to give the file away: it is this process's own, with the old group
    // where the process may set it. A set-ID bit stays only where its ID was kept.
    if (fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) mode &= ~S_ISGID;
    if (old->st_uid != geteuid()) mode &= ~S_ISUID;
  }
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes);
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return Fail(error, saved);
  }
  return true;
}

// Opens the file at path, which is no regular file, and writes bytes to it.
bool WriteInPlace(const std::string& path, std::string_view bytes, std::string& error) {
  // A FIFO waits here for its reader, as a shell's redirection does.
  int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Fail(error, errno);
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {  // a regular file took its place
    close(fd);
    return ReplaceRegularFile(path, &info, bytes, error);
  }
  bool ok = WriteAll(fd, bytes);
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  return ok || Fail(error, saved);
}

}  // namespace

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) return Fail(error, errno);
    return ReplaceRegularFile(path, nullptr, bytes, error);
  }
  if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0) return Fail(error, errno);
  if (S_ISDIR(info.st_mode)) return Fail(error, EISDIR);
  // Opened through a link as any program opens it (/dev/stdout names a pipe that has no
  // path of its own).
  if (!S_ISREG(info.st_mode)) return WriteInPlace(path, bytes, error);
  // The link stays; the file it names is replaced, from beside that file.
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return Fail(error, errno);
  std::string target = real;
  std::free(real);
  return ReplaceRegularFile(target, &info, bytes, error);
}

}  // namespace zopdic
