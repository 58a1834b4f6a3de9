/*
 * Test helpers that run external programs and compare decoded pixels. Convert runs ImageMagick's
 * convert with whitespace-split arguments, and ReferencePixels uses it to turn any file into an
 * 8-bit RGBA PAM, which it parses. DecodedPixels runs the project's own decoder and frees the
 * PictureData it gets. FirstDifference compares the two RGBA buffers. TempDir supplies a unique
 * directory that is removed when the object is destroyed, and RunPictureTool captures the standard
 * output of the qelto-picture binary.
 */
#include "reference.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pictures/picture.h"
#include "test_dirs.h"

extern char** environ;

namespace qelto::pictures::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qelto-pictures-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, so it needs the string's writable buffer. A test cannot
  // continue without a directory, hence the abort.
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  dir_ = made;
}

TempDir::~TempDir() {
  // The error_code overload of remove_all does not throw, so a failed cleanup never escapes the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool Convert(const std::string& arguments) {
  // posix_spawn does not search PATH, so the program path is absolute.
  std::vector<std::string> words{"/usr/bin/convert"};
  std::istringstream in(arguments);
  // Splitting at whitespace means no single argument, file paths included, can contain a space.
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<char*> argv;
  // argv points into the strings in `words`, which must stay alive and unchanged until the spawn
  // has happened.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // Success requires a normal exit with status 0; being killed by a signal counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int RunPictureTool(const std::vector<std::string>& arguments, std::string* output) {
  std::string tool = (qelto::testing::binaryDir() / "qelto-picture").string();
  std::vector<std::string> words{tool};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, and it closes its copy of the
  // read end.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own write end, or read would never see end of file. The same holds
  // when the spawn failed, where the loop ends at once.
  close(pipeFds[1]);
  std::string text;
  char chunk[4096];
  // The whole output is read before waitpid, so a child that fills the pipe buffer cannot block
  // while the parent waits for it.
  for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  // `output` is written only when the child exited normally; on -1 it is left untouched.
  if (output != nullptr) *output = text;
  return WEXITSTATUS(status);
}

Bytes ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

bool ReferencePixels(const std::string& file, RgbaImage& out) {
  std::string pam = file + ".reference.pam";
  // Forcing depth 8 and TrueColorAlpha makes every PAM pixel exactly four bytes of RGBA, whatever
  // the source format.
  if (!Convert(file + " -depth 8 -type TrueColorAlpha " + "pam:" + pam)) return false;
  Bytes data = ReadFile(pam);
  std::string text(data.begin(), data.end());
  std::size_t end = text.find("ENDHDR\n");
  if (end == std::string::npos) return false;
  std::istringstream header(text.substr(0, end));
  int width = 0, height = 0, depth = 0;
  // Only WIDTH, HEIGHT and DEPTH are read; other header words such as TUPLTYPE are skipped as
  // keys.
  for (std::string key; header >> key;) {
    if (key == "WIDTH") header >> width;
    if (key == "HEIGHT") header >> height;
    if (key == "DEPTH") header >> depth;
  }
  // Seven is the length of "ENDHDR\n". A 19×7 picture must then leave exactly 19·7·4 = 532 bytes
  // after it.
  std::size_t at = end + 7;
  // The subtraction cannot wrap, because the marker was found inside `data`.
  if (depth != 4 || data.size() - at != static_cast<std::size_t>(width) * height * 4) return false;
  out.width = width;
  out.height = height;
  out.rgba.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.end());
  return true;
}

bool DecodedPixels(const Bytes& bytes, RgbaImage& out) {
  PictureData* picture = DecodePicture(bytes.data(), bytes.size());
  if (picture == nullptr) return false;
  bool ok = PicturePixels(*picture, out);
  FreePicture(picture);
  return ok;
}

// Sizes are compared first, so the pixel loop only runs over buffers of equal shape. The report
// prints all four channels even when alpha is not compared.
std::string FirstDifference(const RgbaImage& a, const RgbaImage& b, bool withAlpha) {
  if (a.width != b.width || a.height != b.height) {
    return "size " + std::to_string(a.width) + "x" + std::to_string(a.height) + " vs " + std::to_string(b.width) +
           "x" + std::to_string(b.height);
  }
  for (std::size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    for (std::size_t c = 0; c < (withAlpha ? 4u : 3u); ++c) {
      if (a.rgba[i + c] != b.rgba[i + c]) {
        // Converts the byte index to a pixel position: in a 19-wide image, p = 40 gives (2, 2).
        std::size_t p = i / 4;
        char text[160];
        std::snprintf(text, sizeof text, "pixel (%zu, %zu): %02x%02x%02x%02x vs %02x%02x%02x%02x", p % a.width,
                      p / a.width, a.rgba[i], a.rgba[i + 1], a.rgba[i + 2], a.rgba[i + 3], b.rgba[i], b.rgba[i + 1],
                      b.rgba[i + 2], b.rgba[i + 3]);
        return text;
      }
    }
  }
  return "";
}

}  // namespace qelto::pictures::testing
