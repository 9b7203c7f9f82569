#pragma once

// The closes of a till whose post got no answer that settles them: the back
// end may have booked them, and the till never learned their number. One is
// written before each close is posted; it goes once the close's answer is
// stored, or once the back end turned the close down (an answer of status
// 4xx); every other ending (no answer in time, a time-out, a lost
// connection, a 5xx or another odd answer, a program that ended before the
// answer came) leaves it, and the cash-close screen says so, so that the
// cashier does not close the till twice without a look. A close of the till
// that succeeds takes every one of them away: from then on the back office
// settles what the earlier close did.
//
// A close the back end answered whose number could not be written on its
// sales (a full disk) stays too, with its number and the ids of those sales,
// until they are stamped (close_stamp.h).
//
// Kept in the key-value store (one key per company and till, the file written
// whole and atomically), at most kMaximum a till, the latest kept.
#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

namespace pos {

struct UnansweredClose {
  QString id;        // tells this post from the others of the till
  QString empresa;   // the session's company
  QString caja;      // the till
  QString fecha;     // the close's date as posted (yyyy-MM-dd)
  double valor = 0;  // the cash in the till as posted
  QDateTime sentAt;  // when it was posted
  // Once answered while its sales could not take its number: that number,
  // and the sales it covers. 0 and none until then.
  qint64 numCierre = 0;
  std::vector<qint64> ventas;

  // For the log: "caja 002, fecha 2026-03-07, efectivo $1250.50".
  QString describe() const;
};

class UnansweredCloses {
 public:
  UnansweredCloses() = delete;

  static constexpr int kMaximum = 5;

  // The till's unanswered closes, oldest first.
  static std::vector<UnansweredClose> of(const QString& empresa, const QString& caja);
  // Written before the post. False when the store's file did not take it.
  static bool add(const UnansweredClose& close);
  // The back end turned `close` down: it booked nothing.
  static void remove(const UnansweredClose& close);
  // A close of the till succeeded and its answer is stored: the closes
  // without an answer go (those answered stay until their sales are stamped).
  static void clear(const QString& empresa, const QString& caja);
  // The back end answered `close` (its number and sales set) and its sales
  // could not be stamped: it stays with its number, and the till's closes
  // without an answer go. False when the store's file did not take it.
  static bool answered(const UnansweredClose& close);
  // What the cash-close screen says while there are some: a title and a text.
  static QString noticeTitle(const std::vector<UnansweredClose>& closes);
  static QString noticeText(const std::vector<UnansweredClose>& closes);

  static std::string storeKey(const QString& empresa, const QString& caja);
};

}  // namespace pos
