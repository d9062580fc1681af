#include "platform/qt/Application.h"
#include "ui/uCtrl.h"
#include "ui/uMain.h"
#include "ui/uMatu.h"

int main(int argc, char** argv) {
  TApplication application(argc, argv);
  Application->Initialize();
  Application->CreateForm(frmMain);
  Application->CreateForm(frmMatu);
  Application->CreateForm(frmDialog);
  Application->Run();
  return 0;
}
