// The registration utility: enters the component servers of one installed version into the
// registry. It shows boxes only, never a window of its own.
#include "halvern/halvern_app.h"

namespace {

halvern::CHalvernApp theApp;

}  // namespace

int main() { return theApp.InitInstance(); }
