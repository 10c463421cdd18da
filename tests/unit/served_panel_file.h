// A fixture for the serve tests that edit or watch a panel file: the file in
// a folder of its own, served on a free port, and all of it gone after the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "serve/live_panel.h"
#include "serve/panel_server.h"
#include "serve_client.h"

class ServedPanelFile : public ::testing::Test {
 protected:
  // FOLDER/panel/panel.cfg, FOLDER named after `name` and this process.
  explicit ServedPanelFile(const std::string& name)
      : folder_(std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "panel");
    path_ = (folder_ / "panel" / "panel.cfg").string();
  }
  void TearDown() override {
    server_.reset();
    panel_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Serves `text` as the panel file, anew; its files looked at every `watch_period` (0: never).
  void serve(const std::string& text, std::chrono::milliseconds watch_period) {
    server_.reset();
    panel_.reset();
    write(text);
    warnings_.str({});
    host::serve::LivePanelOptions options;
    options.watch_period = watch_period;
    panel_ = std::make_unique<host::serve::LivePanel>(GAUGES_DIR, path_, false, warnings_, options);
    server_ = std::make_unique<host::serve::PanelServer>(*panel_);
    port_ = server_->start(0);
    panel_->start();
  }
  // Written beside and renamed over, as editors do, so the panel never reads half a file.
  void write(const std::string& text) const {
    const std::string temporary = path_ + ".writing";
    std::ofstream(temporary, std::ios::binary) << text;
    std::filesystem::rename(temporary, path_);
  }
  std::string read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string read() const { return read(path_); }
  serve_client::Answer ask(std::string_view method, std::string_view target) const {
    return serve_client::ask(port_, method, target);
  }

  std::filesystem::path folder_;
  std::string path_;
  std::ostringstream warnings_;
  std::unique_ptr<host::serve::LivePanel> panel_;
  std::unique_ptr<host::serve::PanelServer> server_;
  int port_ = 0;
};
