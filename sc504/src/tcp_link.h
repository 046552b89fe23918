// A terminal's connection over plain TCP: the frames travel as one byte stream. I/O thread, but
// for writeNow().
#pragma once

#include <array>

#include "peer_link.h"

namespace sc504 {

class TcpLink final : public PeerLink {
  public:
    explicit TcpLink(asio::io_context& io) : socket_(io) {}

    PeerSocket& socket() override { return socket_; }
    bool messages() const override { return false; }
    void open() override {}
    void read(ReadHandler handler) override;
    void write(const std::vector<std::uint8_t>& bytes, WriteHandler handler) override;
    void close() override;
    long writeNow(const std::uint8_t* data, std::size_t size) override;

  private:
    asio::ip::tcp::socket socket_;
    std::array<std::uint8_t, 512> buffer_{};
};

}  // namespace sc504
