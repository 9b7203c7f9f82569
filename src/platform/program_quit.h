#pragma once

#include <QObject>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace platform {

// The program's end as the work that must reach its own end sees it. A send
// whose answer alone tells whether the back end took a record holds the quit
// from before its post until that answer is stored (`hold()`): the quit lets
// every hold go before the program ends, within its bound. `begin()` tells
// `quitting`, so that nothing sends anything more. On the UI thread only.
class ProgramQuit : public QObject {
  Q_OBJECT
 public:
  // How a held post ended, as the quit tells it in its log.
  enum class Ending {
    // Its holder said nothing: the post ended, and whether its answer is
    // stored is not known here.
    untold,
    // The back end answered (took the record or refused it) and that answer
    // is stored: the next start knows what the back end did.
    answerStored,
    // The back end took the record and its new state could not be written: it
    // is kept in memory until it can be (db::KeptStates), the quit waits for
    // that too.
    answerKept,
    // The back end answered and the answer could not be stored: the record is
    // as it was, and the next start posts it again.
    answerNotStored,
    // No answer came (the post's time-out, a connection lost): the next start
    // posts the record again.
    noAnswer,
  };
  Q_ENUM(Ending)

  // What becomes of a held post's record when the program ends before its
  // answer is stored, in the holder's own words: for the question of a
  // second close ("Si cierra ahora, " + question) and for the quit's log
  // lines when it ends without the answer.
  struct CutShort {
    QString question;
    QString log;
    bool operator==(const CutShort&) const = default;
  };
  // The words of an upload: the next start posts the record again.
  static CutShort postedAgain();

  // Held while it lives; moved, the new one holds. Its holder says how its
  // post ended before it goes (`ended`); a hold that goes without a word
  // ends `untold`. `ifCutShort` says what becomes of the record when the
  // program ends first.
  class Hold {
   public:
    explicit Hold(CutShort ifCutShort = postedAgain());
    ~Hold();
    Hold(Hold&& other) noexcept
        : _held(other._held), _serial(other._serial), _ending(other._ending), _words(std::move(other._words)) {
      other._held = false;
    }
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    // How the post ended; the last word counts. `words`, when given, say it
    // in the quit's log in place of the ending's own (a post whose record is
    // not posted again at the next start says what becomes of it instead).
    void ended(Ending ending, QString words = {}) {
      _ending = ending;
      _words = std::move(words);
    }

   private:
    bool _held = true;
    quint64 _serial = 0;  // its words among the quit's
    Ending _ending = Ending::untold;
    QString _words;
  };

  static ProgramQuit& instance();
  static Hold hold(CutShort ifCutShort = postedAgain()) { return Hold(std::move(ifCutShort)); }

  // The holds there are now.
  int holds() const { return static_cast<int>(_cutShort.size()); }
  // What becomes of the records of the holds there are now if the program
  // ends first: each holder's words once, in the order the holds were taken.
  std::vector<CutShort> cutShort() const;
  // The quit begins: `quitting` is told (again at every call).
  void begin();

 signals:
  // Nothing is to be sent from now on; a send already on its way goes on to
  // its answer.
  void quitting();
  // A hold went, its post ended as `ending` says (in `words`, when its
  // holder gave them). Told at once.
  void holdEnded(platform::ProgramQuit::Ending ending, const QString& words);
  // The last hold went. Told from the event loop, once the work that held it
  // has gone on to its next wait.
  void released();

 private:
  quint64 _nextSerial = 0;
  std::map<quint64, CutShort> _cutShort;  // of each hold there is, by its serial
};

}  // namespace platform
