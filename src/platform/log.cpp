/*
 * Defines the logging categories under the names that filter rules match.
 */
#include "platform/log.h"

Q_LOGGING_CATEGORY(lcStorage, "laundry.storage")
Q_LOGGING_CATEGORY(lcDomain, "laundry.domain")
Q_LOGGING_CATEGORY(lcApp, "laundry.app")
Q_LOGGING_CATEGORY(lcMessaging, "laundry.messaging")
