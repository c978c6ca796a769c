#pragma once
// A customer as every screen hands it to QML and back: one map with the keys
// id, name, phone (nine digits), whatsappOptIn, credit and debt (halalas) and
// nextExpiry (epoch ms, or null). The walk-in choice is the same map with id 0.
// Also the texts a customer's row shows wherever customers are listed.

#include "domain/models.h"

#include <QString>
#include <QVariantMap>

QVariantMap customerRecord(const CustomerView &customer);
// Id 0, empty name and phone, no consent, no credit or debt, no expiry.
QVariantMap walkInRecord();

// "0" + phone + "  •  #" + id.
QString customerSubtitle(const CustomerView &customer);
// The chosen customer under the selector's title: the subtitle, then
// "  •  دين " + the amount when the record's debt is at least 1 halala.
QString chosenSubtitle(const QVariantMap &record);
// "رصيد " + the amount when above 0, otherwise "".
QString creditText(qint64 credit);
// "دين " + the amount when above 0, otherwise "".
QString debtText(qint64 debt);
// The first character as the reader sees it (a letter with its marks), for the avatar.
QString firstGrapheme(const QString &text);
