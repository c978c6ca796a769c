/*
 * Lays out the relay's tables and brings a database up to kSchemaVersion. Shops own the keys,
 * devices, messages and counters; the unique triple on messages and the primary keys of the
 * counter tables are what the upserts in relay_api.cpp resolve their conflicts against. A trigger
 * copies state and error changes into message_events, so code that updates messages needs no
 * logging of its own. migrateRelayDatabase() takes a lock, reads the stored version and runs the
 * remaining scripts in order.
 */
#include "schema.h"

#include "pg.h"

namespace {

// Version 1. Times are timestamptz; a shop's month is counted in Riyadh time.
const char *const kVersion1 = R"SQL(
create table shops (
  id bigserial primary key,
  name text not null unique,
  monthly_quota integer not null default 1000 check (monthly_quota >= 0),
  rate_per_minute integer not null default 60 check (rate_per_minute > 0),
  suspended boolean not null default false,
  created_at timestamptz not null default now()
);
-- Only the SHA-256 of a key is kept; the key itself is shown once, when issued.
create table access_keys (
  id bigserial primary key,
  shop_id bigint not null references shops(id),
  key_hash bytea not null unique,
  hint text not null,
  created_at timestamptz not null default now(),
  revoked_at timestamptz
);
create index access_keys_shop on access_keys (shop_id);
create table devices (
  shop_id bigint not null references shops(id),
  device_id text not null,
  app_version text not null default '',
  platform text not null default '',
  tax_ready boolean not null default false,
  first_seen timestamptz not null default now(),
  last_seen timestamptz not null default now(),
  primary key (shop_id, device_id)
);
-- One row per message a shop handed over; (shop, device, client_ref) makes a
-- repeated POST find its first answer. state 'sending' is a claimed row: once
-- call_started_at is set the Cloud API may have the message.
create table messages (
  id bigserial primary key,
  shop_id bigint not null references shops(id),
  device_id text not null,
  client_ref text not null,
  template text not null,
  to_phone text,
  params jsonb,
  document_name text,
  document bytea,
  state text not null default 'queued'
    check (state in ('queued', 'sending', 'sent', 'delivered', 'read', 'failed')),
  error text,
  attempts integer not null default 0,
  available_at timestamptz not null default now(),
  claimed_at timestamptz,
  claim_token text,
  call_started_at timestamptz,
  media_id text,
  wamid text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (shop_id, device_id, client_ref)
);
create index messages_queue on messages (available_at, id) where state = 'queued';
create index messages_claimed on messages (claimed_at) where state = 'sending';
create unique index messages_wamid on messages (wamid) where wamid is not null;
create index messages_created on messages (created_at);
-- Every state a message took, written by the trigger below.
create table message_events (
  message_id bigint not null references messages(id) on delete cascade,
  state text not null,
  error text,
  at timestamptz not null default clock_timestamp()
);
create index message_events_message on message_events (message_id);
create function record_message_event() returns trigger language plpgsql as $$
begin
  if tg_op = 'INSERT' or new.state is distinct from old.state or new.error is distinct from old.error then
    insert into message_events (message_id, state, error) values (new.id, new.state, new.error);
  end if;
  return new;
end $$;
create trigger messages_events after insert or update of state, error on messages
  for each row execute function record_message_event();
create table monthly_usage (
  shop_id bigint not null references shops(id),
  month date not null,
  used integer not null default 0,
  primary key (shop_id, month)
);
create table rate_windows (
  shop_id bigint primary key references shops(id),
  window_start timestamptz not null,
  used integer not null
);
create table releases (
  id bigserial primary key,
  platform text not null,
  version text not null,
  manifest text not null,
  file_name text not null,
  sha256 text not null,
  archive bytea not null,
  published_at timestamptz not null default now()
);
create table about_content (
  id integer primary key check (id = 1),
  body text not null,
  updated_at timestamptz not null default now()
);
)SQL";

// Entry v takes a database from version v to v + 1, so the list needs kSchemaVersion entries. A
// new step goes at the end, with the constant raised; an edit to an old entry does not reach a
// database that has already passed it.
const char *const kMigrations[] = {kVersion1};

} // namespace

void migrateRelayDatabase(PgConnection &db)
{
    // PostgreSQL rolls back table changes too, so a failing step leaves the database at the
    // version it had before the whole run. The lock belongs to the transaction and is released at
    // its end either way.
    db.transaction([&] {
        // Several processes may start together: one migrates, the others wait
        // here and then find the work done.
        db.exec("select pg_advisory_xact_lock(7412093)");
        // to_regclass() answers null for a missing table instead of raising an error, which would
        // abort the transaction.
        if (db.exec("select to_regclass('relay_schema') is null").boolean(0, 0))
            db.exec("create table relay_schema (version integer not null)");
        PgResult current = db.exec("select version from relay_schema");
        int version = 0;
        // A table just created is empty. It gets its single row here, because the update in the
        // loop needs a row to change.
        if (current.rows() == 0)
            db.exec("insert into relay_schema (version) values (0)");
        else
            version = int(current.integer(0, 0));
        // Without this test a higher version would just skip the loop, and the relay would start
        // on a layout it does not know.
        if (version > kSchemaVersion)
            throw PgError(QStringLiteral("the database is at schema version %1, newer than this relay's %2")
                              .arg(version)
                              .arg(kSchemaVersion));
        // A new database starts at 0, so v = 0 runs kVersion1 and stores 1. The next start reads 1
        // and the loop does nothing.
        for (int v = version; v < kSchemaVersion; ++v) {
            // script() and not exec(), because a step holds many statements and PQexecParams
            // accepts only one.
            db.script(kMigrations[v]);
            db.exec("update relay_schema set version = $1", {v + 1});
        }
    });
}
