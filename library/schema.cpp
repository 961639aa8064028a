/*
 * Holds the SQL that builds the library database, as one string per step, and derives the version
 * number from the count of strings. The patch table is the centre: stored bytes, names, modules,
 * sightings and tags refer to it by id and go with it when it is deleted. Those cascades work only
 * on a connection with foreign keys switched on.
 */
#include "library/schema.h"

// A name's id packs two numbers: name 3 of patch 5 gets 5 * 64 + 3 = 323, and 323 >> 6 gives 5
// again, so a patch can have name numbers 0 to 63 only. The two search tables keep no text of
// their own and follow patch_name through the insert and delete triggers; no trigger covers
// UPDATE, so a name is changed by deleting and inserting. A sighting's slot is NULL or 0 to 199,
// so the importer's -1 cannot be stored as it stands.
const char* const VRELibrarySchemaSteps[] = {
    // 1: patches, their stored bytes, their names (searched as words and as substrings), module types, the
    // places they were met, tags.
    R"sql(
CREATE TABLE patch (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    colour INTEGER NOT NULL,
    load REAL NOT NULL,
    first_met INTEGER NOT NULL,
    last_met INTEGER NOT NULL,
    favourite INTEGER NOT NULL DEFAULT 0,
    rating INTEGER NOT NULL DEFAULT 0 CHECK (rating BETWEEN 0 AND 5),
    note TEXT NOT NULL DEFAULT ''
);
-- The stored bytes apart, so that a search scanning patch rows reads small rows.
CREATE TABLE patch_record (
    patch_id INTEGER PRIMARY KEY REFERENCES patch (id) ON DELETE CASCADE,
    fingerprint BLOB NOT NULL UNIQUE,
    record BLOB NOT NULL
);
CREATE INDEX patch_by_name ON patch (name COLLATE NOCASE, id);
CREATE INDEX patch_by_first_met ON patch (first_met, id);
CREATE INDEX patch_by_rating ON patch (rating, id);
CREATE INDEX patch_by_load ON patch (load, id);

-- id is patch_id * 64 + the name's number, so the name indexes give the patch directly
-- (rowid >> 6) without a lookup per row.
CREATE TABLE patch_name (
    id INTEGER PRIMARY KEY,
    patch_id INTEGER NOT NULL REFERENCES patch (id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    UNIQUE (patch_id, name)
);
CREATE VIRTUAL TABLE name_words USING fts5 (
    name, content = 'patch_name', content_rowid = 'id', tokenize = 'unicode61 remove_diacritics 2', prefix = '1 2 3');
CREATE VIRTUAL TABLE name_grams USING fts5 (
    name, content = 'patch_name', content_rowid = 'id', tokenize = 'trigram');
CREATE TRIGGER patch_name_added AFTER INSERT ON patch_name BEGIN
    INSERT INTO name_words (rowid, name) VALUES (new.id, new.name);
    INSERT INTO name_grams (rowid, name) VALUES (new.id, new.name);
END;
CREATE TRIGGER patch_name_removed AFTER DELETE ON patch_name BEGIN
    INSERT INTO name_words (name_words, rowid, name) VALUES ('delete', old.id, old.name);
    INSERT INTO name_grams (name_grams, rowid, name) VALUES ('delete', old.id, old.name);
END;

CREATE TABLE module_type (
    id INTEGER PRIMARY KEY,
    section TEXT NOT NULL,
    module TEXT NOT NULL,
    UNIQUE (section, module)
);
CREATE TABLE patch_module (
    module_type_id INTEGER NOT NULL REFERENCES module_type (id),
    patch_id INTEGER NOT NULL REFERENCES patch (id) ON DELETE CASCADE,
    PRIMARY KEY (module_type_id, patch_id)
) WITHOUT ROWID;
CREATE INDEX patch_module_by_patch ON patch_module (patch_id);

CREATE TABLE sighting (
    id INTEGER PRIMARY KEY,
    patch_id INTEGER NOT NULL REFERENCES patch (id) ON DELETE CASCADE,
    source INTEGER NOT NULL,
    path TEXT,
    slot INTEGER CHECK (slot IS NULL OR slot BETWEEN 0 AND 199),
    name TEXT NOT NULL,
    time INTEGER NOT NULL
);
CREATE INDEX sighting_by_patch ON sighting (patch_id);
CREATE INDEX sighting_by_source ON sighting (source, time);
CREATE INDEX sighting_by_slot ON sighting (slot, source, time) WHERE slot IS NOT NULL;
CREATE INDEX sighting_by_path ON sighting (path, slot) WHERE path IS NOT NULL;

CREATE TABLE tag (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE
);
CREATE TABLE patch_tag (
    tag_id INTEGER NOT NULL REFERENCES tag (id) ON DELETE CASCADE,
    patch_id INTEGER NOT NULL REFERENCES patch (id) ON DELETE CASCADE,
    PRIMARY KEY (tag_id, patch_id)
) WITHOUT ROWID;
CREATE INDEX patch_tag_by_patch ON patch_tag (patch_id);
)sql",
};

// Computed here because the header declares the array without a size. One string gives 1;
// appending a step raises it without another edit.
const size_t VRELibrarySchemaVersion = sizeof VRELibrarySchemaSteps / sizeof VRELibrarySchemaSteps[0];
