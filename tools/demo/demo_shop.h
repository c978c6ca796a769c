#pragma once
// Fills a shop database with believable activity through the engine itself:
// customers, plan purchases, orders in every status with payments, credit,
// debts and settlements, tax invoices with credit notes, and outbox rows.
// The same seed gives the same shop (scan tokens and invoice UUIDs, drawn from
// the secure source, differ).

#include "domain/engine.h"

struct DemoSize {
    int orders = 1000;
    int customers = 200;
    quint32 seed = 1;
};

struct DemoReport {
    int orders = 0;
    int customers = 0;
    int cancelled = 0;
    int delivered = 0;
    int plans = 0;
    int settlements = 0;
};

// `now` is the engine's clock: the shop's history is written over the days
// before its value on entry, and it is left at that value on return.
DemoReport fillDemoShop(Engine &engine, qint64 &now, const DemoSize &size);
