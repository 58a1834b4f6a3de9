// Process entry of the client: the program header (handler table, constant
// block, form description, component libraries, DLL commands) handed to the
// runtime frame, whose start routine loads LauncherForm and runs the loop.
#include "forms/frame_binding.h"
#include "frame/runtime.h"
#include "shell/client_program.h"
#include "shell/desktop_process.h"
#include "shell/handlers.h"

namespace {

int startRoutine() { return qelto::standardStart(qelto::shell::ExitCleanup); }

}  // namespace

int main(int argc, char** argv) {
  if (auto code = qelto::shell::startDesktopProcess(argc, argv)) return *code;
  qelto::shell::registerClientControls();
  qelto::forms::registerEngineWithFrame();
  return qelto::runProgram(qelto::shell::clientProgramHeader(), startRoutine, argc, argv);
}
