#pragma once
// A program run with saved progress in a fresh folder of its own, started but before its
// launch frame: what `shooter` is on a first run.
#include <gtest/gtest.h>

#include <string>

#include "Game.h"
#include "support/Harness.h"

namespace testing_support {

class FreshGame {
 public:
  FreshGame() : game_(options(data_)) {
    std::string err;
    started_ = game_.start(err);
    EXPECT_TRUE(started_) << err;
  }
  game::Game& game() { return game_; }
  bool started() const { return started_; }

 private:
  static game::Options options(const TempDir& data) {
    game::Options o;
    o.data_dir = data.path();
    return o;
  }
  TempDir data_;  // before the game, which keeps its progress there
  game::Game game_;
  bool started_ = false;
};

}  // namespace testing_support
