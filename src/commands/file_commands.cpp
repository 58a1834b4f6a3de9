/*
 * Implements the file commands on POSIX descriptors, after converting each GBK path with
 * nativePath. FileDescriptor closes the file on every early return, and its close() reports the
 * result so that a failed final close counts as a failure. copyFile writes into a mkostemp file in
 * the target's folder and renames it over the target only once the contents, permissions and close
 * have all succeeded. The command routines read missing text arguments as empty, and every helper
 * rejects an empty path.
 */
#include "commands/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/native_paths.h"

namespace qelto::commands {

namespace {

// write may accept fewer bytes than asked, so it loops; an interrupted call is retried and any
// other error gives false.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool close() {
    int fd = fd_;
    // The descriptor is cleared before closing, so a second close, including the destructor's,
    // does nothing and reports success.
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool copyContents(int from, int to) {
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!writeAll(to, buffer, static_cast<std::size_t>(n))) return false;
  }
}

}  // namespace

bool createDirectory(std::string_view path) {
  if (path.empty()) return false;
  return ::mkdir(platform::nativePath(path).c_str(), 0777) == 0;
}

bool copyFile(std::string_view source, std::string_view target) {
  if (source.empty() || target.empty()) return false;
  FileDescriptor from(::open(platform::nativePath(source).c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info;
  // Directories, devices and other non-regular sources are refused before any target file is
  // created.
  if (from.get() < 0 || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;

  std::string to = platform::nativePath(target);
  std::size_t slash = to.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
  // Example: target "a/b.txt" gives "a/.b.txt.XXXXXX", which mkostemp completes; keeping it in the
  // same folder keeps the rename on one file system.
  std::string temporary = folder + "." + name + ".XXXXXX";
  FileDescriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (out.get() < 0) return false;
  bool ok = copyContents(from.get(), out.get()) && ::fchmod(out.get(), info.st_mode & 0777) == 0;
  // Close runs even when copying failed, and a close error also fails the copy.
  ok = out.close() && ok;
  ok = ok && ::rename(temporary.c_str(), to.c_str()) == 0;
  // Any failure removes the temporary file and leaves the target untouched.
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool writeFile(std::string_view name, std::span<const std::span<const std::uint8_t>> parts) {
  if (name.empty()) return false;
  FileDescriptor file(::open(platform::nativePath(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return false;
  for (auto part : parts) {
    if (!writeAll(file.get(), part.data(), part.size())) return false;
  }
  return file.close();
}

}  // namespace qelto::commands

namespace qelto::commands {

namespace {

std::string_view textArgument(int argCount, const TypedValue* args, int i) {
  return i < argCount ? textOf(args[i]) : std::string_view();
}

}  // namespace

void CreateDirectoryCommand(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeBool(createDirectory(textArgument(argCount, args, 0)));
}

void CopyFileCommand(TypedValue* result, int argCount, TypedValue* args) {
  *result = makeBool(copyFile(textArgument(argCount, args, 0), textArgument(argCount, args, 1)));
}

void WriteFileCommand(TypedValue* result, int argCount, TypedValue* args) {
  std::vector<std::span<const std::uint8_t>> parts;
  // Every argument after the file name is one part, written in argument order.
  for (int i = 1; i < argCount; ++i) parts.push_back(binaryOf(args[i]));
  *result = makeBool(writeFile(textArgument(argCount, args, 0), parts));
}

}  // namespace qelto::commands
