#pragma once

// The close number that the back end gave a close, written on the sales it
// covers. On a disk without room for it, the number is not lost: it is kept
// with the close's unanswered entry (UnansweredCloses, the key-value store)
// and in db::KeptStates, written once there is room (the program's quit
// waits for it as for the uploads' states), and a later start that finds it
// in the entry writes it then.
#include "pos/cash_close/close_data.h"
#include "pos/cash_close/unanswered_closes.h"

#include "platform/program_quit.h"

#include <QString>

#include <vector>

namespace db {
class AppDatabase;
}

namespace pos {

// The till's sales a close covers: closed, sent (a sale whose acceptance waits
// in db::KeptStates included) and without a close number, leaving out the
// sales of the till's closes answered earlier whose number waits to be
// written. Throws when they cannot be read.
std::vector<qint64> salesOfTheClose(db::AppDatabase& database, const QString& empresa, const QString& caja);

// Writes `close`'s number on its sales, those still without one. Throws when
// the database does not take it.
void stampSales(db::AppDatabase& database, const UnansweredClose& close);

// How storing a close's answer ended, for the quit (ProgramQuit::Hold::ended).
struct StoredAnswer {
  platform::ProgramQuit::Ending ending = platform::ProgramQuit::Ending::answerStored;
  QString words;  // the quit's words for it; empty: the ending's own
};

// Stores the answer `report` of `close`: its sales stamped with its number
// and the till's unanswered closes taken away; the log says which number.
// When the sales cannot be stamped, the number is kept (above) and written as
// soon as the database takes it.
StoredAnswer storeCloseAnswer(db::AppDatabase& database, const UnansweredClose& close, const Json& report);

// The till's closes answered by the back end whose number is not on their
// sales yet (a run that ended on a full disk): written now, or kept to be
// written once there is room. The log says each one written.
void stampAnsweredCloses(db::AppDatabase& database, const QString& empresa, const QString& caja);

}  // namespace pos
