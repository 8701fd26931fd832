// A response body on its way from the network thread to the task that keeps
// it: what the task is handed.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "framework/body_inbox.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo {
namespace {

using testing::run;

// A piece that brings no bytes is none: the task that keeps the body and
// reports its progress never sees one, so no report repeats the last.
TEST(BodyInbox, AnEmptyPieceIsNoPiece) {
  BodyInbox inbox;
  HttpControl control;
  EXPECT_EQ(inbox.offer(""), HttpExchange::Take::take);
  EXPECT_EQ(inbox.offer("abc"), HttpExchange::Take::take);
  EXPECT_EQ(inbox.offer(""), HttpExchange::Take::take);
  BodyInbox::Batch batch = run(inbox.next(control));
  EXPECT_EQ(batch.pieces, std::deque<std::string>{"abc"});
  EXPECT_EQ(batch.ended, std::nullopt);
  EXPECT_EQ(inbox.offer(""), HttpExchange::Take::take);
  inbox.end(HttpExchange::Outcome::complete);
  batch = run(inbox.next(control));
  EXPECT_TRUE(batch.pieces.empty());
  EXPECT_EQ(batch.ended, HttpExchange::Outcome::complete);
}

}  // namespace
}  // namespace velmo
