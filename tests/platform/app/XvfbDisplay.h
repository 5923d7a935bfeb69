#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vantor::test {

// SDL loads the X11, EGL and D-Bus libraries when its video starts and unloads them when it
// ends, and Mesa its driver; what they keep for the process would then be reported as leaks
// of unknown code. Held loaded, those leaks name their libraries, which the leak checker's
// suppressions (in SdlWindow.cpp) pass over.
inline void KeepGraphicsLibrariesLoaded() {
  for (const char* name :
       {"libX11.so.6", "libX11-xcb.so.1", "libxcb.so.1", "libXext.so.6", "libXcursor.so.1",
        "libXi.so.6", "libXrandr.so.2", "libXss.so.1", "libXfixes.so.3", "libEGL_mesa.so.0",
        "libdbus-1.so.3", "libLLVM-15.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    ::dlopen(name, RTLD_LAZY | RTLD_NODELETE);
}

// A virtual X server of the test's own (Xvfb), so window tests run on machines without a
// display and never meet another program's windows. Xvfb picks a free display number and
// says which through a pipe; DISPLAY names it until the server is stopped.
class XvfbDisplay {
 public:
  XvfbDisplay(int width = 1080, int height = 1920) {
    KeepGraphicsLibrariesLoaded();
    int fds[2];
    if (::pipe(fds) != 0) {
      error_ = "no pipe";
      return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fd = std::to_string(fds[1]);
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test that dies takes its server with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::close(fds[0]);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c = 0;
    // Xvfb writes the number once it accepts connections; end of file means it died.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    ::close(fds[0]);
    if (number.empty()) {
      error_ = "Xvfb did not start (scripts/setup.sh installs it)";
      Stop();
      return;
    }
    if (const char* d = std::getenv("DISPLAY")) savedDisplay_ = d;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
  }
  ~XvfbDisplay() {
    Stop();
    if (savedDisplay_)
      ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
    else
      ::unsetenv("DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string error_;
  std::optional<std::string> savedDisplay_;
};

}  // namespace vantor::test
