// The scanner: any text a reader or a keyboard delivers is normalised stably and
// ends in an outcome the clerk can read (or is ignored), on a small shop with a
// plain order and a tax invoice; nothing raises and nothing opens a missing order.

#include "domain/repository.h"
#include "fuzz_gui.h"
#include "fuzz_support.h"
#include "scanning/scan_service.h"
#include "support/app_fixture.h"


#include <memory>

namespace {

struct Shop {
    AppFixture app;
    Shop()
    {
        const qint64 customer = app.addCustomer(QStringLiteral("محمد"), QStringLiteral("501234567"));
        app.thobeOrder(customer, 2);
        app.engine().setSetting(QStringLiteral("tax_plan"), QStringLiteral("vat"));
        app.engine().setSetting(QStringLiteral("tax_vat_number"), QStringLiteral("310122393500003"));
        app.engine().setSetting(QStringLiteral("tax_legal_name"), QStringLiteral("مغسلة"));
        app.thobeOrder(std::nullopt, 1);
    }
};

Shop *shop = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startGuiApplication(argc, argv);
    shop = new Shop;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString scanned = fuzz::text(std::string(reinterpret_cast<const char *>(data), size));
    const QString normalized = ScanService::normalize(scanned);
    FUZZ_CHECK(normalized == normalized.trimmed());

    // Past the repeat window, so every input is read as a new scan.
    shop->app.monotonic += ScanService::kRepeatWindowUs + 1;
    const auto outcome = shop->app.state.scanner().process(scanned);
    if (outcome) {
        FUZZ_CHECK(!outcome->message.isEmpty());
        if (outcome->openOrderId)
            FUZZ_CHECK(shop->app.state.repo().orderDetail(*outcome->openOrderId).has_value());
    } else {
        FUZZ_CHECK(normalized.isEmpty()); // only an empty code is ignored, repeats aside
    }
    QCoreApplication::processEvents();
    return 0;
}
