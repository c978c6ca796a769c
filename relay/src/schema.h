#pragma once
// The relay's tables in PostgreSQL and their numbered migrations. The version
// lives in relay_schema; every relay process and the admin command bring the
// database to kSchemaVersion at start, one at a time (an advisory lock), each
// step in one transaction.

class PgConnection;

constexpr int kSchemaVersion = 1;

// Brings the database to kSchemaVersion. A database newer than this program is
// refused (PgError), so an old relay never writes to a layout it does not know.
void migrateRelayDatabase(PgConnection &db);
