#pragma once

// Control functions of the card simulator, for the process that hands it card
// models. Look them up in the loaded library by these names.

class ScSimCard;

// Adds an empty reader; false when the name is empty or taken.
using ScSimAddReaderFn = bool (*)(const char *reader);
// Inserts a card (the caller keeps it alive until it is removed); false when
// the reader is unknown or holds a card.
using ScSimInsertCardFn = bool (*)(const char *reader, ScSimCard *card);
// Removes the card of a reader; false when there is none.
using ScSimRemoveCardFn = bool (*)(const char *reader);
// Removes every reader, card, context and connection.
using ScSimClearFn = void (*)();

constexpr const char *SCSIM_PREFIX = "ScSim_";
constexpr const char *SCSIM_ADD_READER = "ScSim_AddReader";
constexpr const char *SCSIM_INSERT_CARD = "ScSim_InsertCard";
constexpr const char *SCSIM_REMOVE_CARD = "ScSim_RemoveCard";
constexpr const char *SCSIM_CLEAR = "ScSim_Clear";
