#pragma once
// The floor under linkcore's round trip: a token passed along the threads that one ping passes,
// with none of linkcore's work between them. Each of two processes has a control thread and a
// callback thread (plain vpbase loops) and an I/O thread whose completion port carries a pipe to
// the other process, as a process that uses liblinkcore has. One token at a time goes caller ->
// control -> I/O, through the pipe, I/O -> callback (the listener) -> control -> I/O in the peer,
// back through the pipe, I/O -> callback -> caller; every thread sleeps between tokens, as it does
// between pings.

#include <memory>
#include <string>
#include <vector>

namespace handover_floor {

// The token's stops, in the order of the round trip's hop stamps; the floor's "listener ->
// VPIPC_Send" hop is the callback thread's own step from its stamp to its post.
constexpr int kStops = 11;

struct Figures {
  double round_trip_us = 0;    // mean over the rounds, as the round trip's figure is; 0 on failure
  std::vector<double> hop_us;  // the median of each of the kStops - 1 hops; empty on failure
};

// Tokens passed between this process and a peer (this program with kPeerFlag and the pipe's name),
// in blocks, so that they can take turns with the round trips they floor and see the same load.
class TokenFloor {
 public:
  TokenFloor();
  ~TokenFloor();  // ends the peer
  TokenFloor(const TokenFloor&) = delete;
  TokenFloor& operator=(const TokenFloor&) = delete;

  // Makes the pipe and the threads and starts the peer; false when something failed.
  bool Start(const char* self);
  // Passes `rounds` more tokens: their mean round trip in microseconds, 0 when the peer went away
  // or Start failed.
  double Pass(int rounds);
  // The figures of every token passed so far; empty when a pass failed or none was made.
  Figures Result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

constexpr const char kPeerFlag[] = "--floor-peer";
// The peer's main, given the pipe's name.
int RunPeer(const std::string& pipe_name);

}  // namespace handover_floor
