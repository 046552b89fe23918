// A hold on the reads of one database (Database::HoldReads): while it lives, the reads through
// that database share one read transaction of the file - one snapshot, taken at the first read -
// instead of each beginning and ending its own. For a short run of reads that belong together,
// such as the reads of one product lookup; never kept between them, since the snapshot does not
// see what others write after it began. A write, a transaction, a change of the database's
// definitions or its close through the same database ends the snapshot first; the next read takes
// a new one. Nothing is held on a file that is not in WAL mode (another program's writer would
// wait for it) or inside the caller's own transaction. Move-only; let it go to end the hold.
#pragma once

#include <memory>

namespace taliv::dao {

namespace detail {
class Connection;
}

class ReadHold {
  public:
    explicit ReadHold(std::shared_ptr<detail::Connection> connection);
    ~ReadHold();
    ReadHold(ReadHold&& other) noexcept = default;
    ReadHold& operator=(ReadHold&&) = delete;
    ReadHold(const ReadHold&) = delete;
    ReadHold& operator=(const ReadHold&) = delete;

  private:
    std::shared_ptr<detail::Connection> connection_;
};

}  // namespace taliv::dao
