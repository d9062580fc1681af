#include <QFileInfo>
#include <QLibraryInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/DisplayChoice.h"
#include "platform/qt/Application.h"
#include "ui/uCtrl.h"
#include "ui/uMain.h"
#include "ui/uMatu.h"

namespace {

// Picks the window system before Qt does, which aborts without one.
bool ChoosePlatform(int argc, char** argv) {
  bool platformArgument = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
      platformArgument = true;
  DisplayEnvironment env = ProcessDisplayEnvironment(platformArgument);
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

}  // namespace

int main(int argc, char** argv) {
  if (!ChoosePlatform(argc, argv)) return EXIT_FAILURE;
  PrepareFonts();
  TApplication application(argc, argv);
  Application->Initialize();
  Application->CreateForm(frmMain);
  Application->CreateForm(frmMatu);
  Application->CreateForm(frmDialog);
  Application->Run();
  return 0;
}
