// The process entry: the splash at once, then the start-up chain, then the root
// screen or the start-up error. Nothing here deletes a file. The body lives in
// runCashier so that the start-up benchmark runs exactly the same code.

#include "shell/run_cashier.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumaraPlugin)

int main(int argc, char *argv[])
{
    return runCashier(argc, argv);
}
