#pragma once
// The demo shops the benchmarks run on: generated once through the engine into
// bench-data/ next to the executable (or $LAUNDRY_BENCH_DATA), with their key
// protected for a fixed identity so that a generated shop opens on any machine.

#include "platform/linux_key_protector.h"

#include <QString>

class AppState;

// The fixed identity the shops' key files are protected for.
const platform::LinuxKeyProtector &benchProtector();

// bench-data/ next to the executable, or $LAUNDRY_BENCH_DATA.
QString benchDataRoot();

// The size of the shop the benchmarks run on: 100 000 orders, or
// LAUNDRY_BENCH_ORDERS (300000 is ten years of a busy counter).
int benchOrders();

// The folder of the generated shop of `orders` orders (20 000 customers), made on
// first use (about four minutes for 100 000 orders).
QString shopFolder(int orders);

// A working copy of that shop under an application state, as the window has it,
// in a folder of the system's temporary folder named `folderName` (emptied first),
// apart from the shared generated shops. Made once per process and name.
AppState &workingShopState(int orders, const QString &folderName);

// Where workingShopState keeps the working copy named `folderName` (laundry.db
// and laundry.key), for benchmarks that open the file on connections of their own.
QString workingShopFolder(const QString &folderName);

// The database key (64 hex digits) of the generated shop of `orders` orders and so
// of its working copies, unsealed with the bench identity.
QString shopKey(int orders);

// A copy of that shop in `dataFolder` whose key file is protected for this
// machine and user, as the application itself expects it.
void copyShopForThisMachine(int orders, const QString &dataFolder);
