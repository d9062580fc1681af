#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/DisplayChoice.h"
#include "app/ProgramArguments.h"
#include "platform/qt/Application.h"
#include "ui/uCtrl.h"
#include "ui/uMain.h"
#include "ui/uMatu.h"

namespace {

// Picks the window system before Qt does, which aborts without one.
bool ChoosePlatform() {
  DisplayEnvironment env = ProcessDisplayEnvironment();
  env.waylandPlugin = QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                        "/platforms/libqwayland-generic.so");
  const DisplayChoice choice = ChooseDisplay(env);
  if (!choice.problem.empty()) {
    std::fputs(NoDisplayMessage("soramika-03", choice.problem).c_str(), stderr);
    return false;
  }
  if (!choice.platform.empty()) qputenv("QT_QPA_PLATFORM", choice.platform.c_str());
  return true;
}

// The launcher's icon, on every window: the sizes title bars, task bars and
// window switchers draw (the larger ones are the software centres').
QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 22, 24, 32, 48, 64, 128})
    icon.addFile(QString(":/icons/%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramArguments arguments =
      ParseProgramArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.action) {
    case ProgramArguments::Action::kHelp:
      std::fputs(ProgramHelp().c_str(), stdout);
      return EXIT_SUCCESS;
    case ProgramArguments::Action::kVersion:
      std::fputs(ProgramVersion().c_str(), stdout);
      return EXIT_SUCCESS;
    case ProgramArguments::Action::kUsageError:
      std::fputs(ProgramUsageError(arguments.problem).c_str(), stderr);
      return 2;
    case ProgramArguments::Action::kRun:
      break;
  }
  std::fputs(ProgramIgnoredArguments(arguments.ignored).c_str(), stderr);
  // The display's options are its variables, so that the choice below and
  // Qt see the same display; Qt itself gets no option of the user's.
  if (arguments.display) setenv("DISPLAY", arguments.display->c_str(), 1);
  if (arguments.platform) setenv("QT_QPA_PLATFORM", arguments.platform->c_str(), 1);
  if (!ChoosePlatform()) return EXIT_FAILURE;
  PrepareFonts();
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  TApplication application(qtArgc, qtArgv);
  application.setWindowIcon(ProgramIcon());
  Application->Initialize();
  Application->CreateForm(frmMain);
  Application->CreateForm(frmMatu);
  Application->CreateForm(frmDialog);
  Application->Run();
  return 0;
}
