#pragma once
// Tables of the default catalogue (see catalogue_data.cpp).

#include <array>

struct PriceListRow {
    const char *category;
    const char *item;
    // Whole riyals for wash_iron, express, iron_only, iron_express; -1 = not offered.
    int prices[4];
    bool perMeter;
};

struct PaperRow {
    const char *category;
    const char *item;
    int basePrice; // riyals
};

struct ItemPicture {
    const char *item;
    const char *picture;
};

struct PlanSeed {
    const char *name;
    long long payAmount;
    long long creditAmount;
    int validityDays;
    int sortOrder;
};

// Service types of the four price columns of kPriceList, in column order.
inline constexpr const char *kPriceListServices[4] = {"wash_iron", "express", "iron_only", "iron_express"};

extern const std::array<const char *, 8> kDefaultCategories;
extern const std::array<PriceListRow, 42> kPriceList;
extern const std::array<PaperRow, 41> kPaperCatalogue;
extern const std::array<const char *, 11> kRetiredNames;
extern const std::array<ItemPicture, 70> kItemPictures;
extern const std::array<PlanSeed, 2> kDefaultPlans;
