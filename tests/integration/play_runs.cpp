/*
 * Turns a play file into a chain of client processes and gathers what they printed. runPlay starts
 * servers for a run, builds a shell command for the client, reads its output through a pipe and
 * stops at the first failure; runAndFinish adds the test expectations on top. The runs share one
 * state file, one clock shift and the device folders, so a later run sees what an earlier one
 * left. answered and document read the servers still held in servers_, so they tell something only
 * after a run has started them.
 */
#include "play_runs.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "devserver/play_header.h"
#include "devserver/server_options.h"
#include "support/test_paths.h"

namespace plays {

namespace fs = std::filesystem;

// Matches a whole line: "play: done" is not found in "play: done now".
bool ClientRun::has(const std::string& line) const {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> ClientRun::shown() const {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l.rfind("screen: ", 0) == 0 || l.rfind("popup: ", 0) == 0) out.push_back(l);
  return out;
}

std::string ClientRun::text() const {
  std::string t = play + "\n";
  for (const auto& l : lines) t += l + "\n";
  return t;
}

fs::path shippedPlay(const std::string& name) { return testing_support::sourceDir() / "scripts" / "plays" / name; }

std::vector<fs::path> shippedPlays() {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(testing_support::sourceDir() / "scripts" / "plays"))
    if (e.path().extension() == ".play") found.push_back(e.path());
  // directory_iterator gives no fixed order; sorting keeps the order of the tests made from this
  // list stable.
  std::sort(found.begin(), found.end());
  return found;
}

// A single quote can't stand inside single quotes, so it closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

fs::path PlayRuns::device(const std::string& name) const {
  const fs::path d = dir / ("device-" + name);
  fs::create_directories(d);
  return d;
}

std::vector<ClientRun> PlayRuns::runPlay(const fs::path& file) {
  std::vector<ClientRun> results;
  std::string error;
  const auto runs = devserver::playRuns(file.string(), &error);
  if (!runs) {
    ADD_FAILURE() << error;
    return results;
  }
  for (const devserver::PlayRun& r : *runs) {
    const double scale = r.timeScale.value_or(kCommandLineScale);
    // The program's defaults, as scripts/launch starts it, on a free port and this test's state.
    devserver::DevServerOptions options;
    options.signKey = kSignKey;
    options.fixturesDir = (testing_support::sourceDir() / "devserver" / "fixtures").string();
    options.resourcesDir = (testing_support::sourceDir() / "resources").string();
    options.stateFile = (dir / "devserver_state.json").string();
    options.timeScale = scale;
    // The servers' day starts its resets at midnight of their clock, and what a play checks should not depend on
    // the hour it runs at: the servers' clock starts at the same time of day (the coming one) in every run of a
    // test, so a play crosses the servers' midnight only where its test means it to.
    const double real = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (!clockShift_) {
      const double timeOfDay = std::fmod(real, 86400.0);
      // With a start of 3600, a machine at 50000 s of its day gets 86400 + 3600 - 50000 = 40000,
      // which lands on 01:00 of the next day; one at 1000 s gets 2600. The shift is above 0 and at
      // most 86400. Later runs reuse it, so their clock goes on instead of jumping back to the
      // start time.
      clockShift_ = (timeOfDay >= serverTimeOfDay ? 86400.0 : 0.0) + serverTimeOfDay - timeOfDay;
    }
    options.now = [shift = *clockShift_] {
      return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + shift;
    };
    std::vector<std::string> serverArgs = r.serverArgs;
    serverArgs.insert(serverArgs.end(), extraServerArguments.begin(), extraServerArguments.end());
    if (!devserver::parseServerOptions(serverArgs, options, &error)) {
      ADD_FAILURE() << r.play << ": " << error;
      return results;
    }
    // Assigning the new launcher alone would build it before the old one is destroyed, and so
    // before the state it should load is written.
    servers_.reset();  // the run before stops first and saves its state
    servers_ = std::make_unique<testsupport::DevServerLauncher>(options);
    if (!servers_->ok()) return results;

    const fs::path on = device(r.device);
    // Runs on the same device add its name again; keepShots then just copies the same pictures
    // twice.
    devices_.push_back(r.device);
    char scaleText[32];
    std::snprintf(scaleText, sizeof scaleText, "%g", scale);
    // In the device folder, so the pictures of a play's `shot` steps land there and not in the tree.
    std::string cmd = "cd " + shellQuoted(on.string()) + " && " + childEnvironment +
                      "CLIENT_SIGN_KEY=" + shellQuoted(kSignKey) + " CLIENT_DATA_DIR=" + shellQuoted(on.string()) +
                      " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                      shellQuoted((testing_support::binaryDir() / "app" / "client").string()) + " --headless --play " +
                      shellQuoted(r.play) + " --play-then-quit --time-scale " + scaleText + " --login-address " +
                      shellQuoted(servers_->loginAddress());
    for (const auto& e : extraArguments) cmd += " " + shellQuoted(e);
    // popen reads standard output only, so the error stream is joined to it.
    cmd += " 2>&1";
    ClientRun run;
    run.play = r.play;
    if (FILE* out = ::popen(cmd.c_str(), "r")) {
      std::string all;
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) all.append(buf, n);
      // The output is read to its end first, since a client blocked on a full pipe would never
      // exit. If popen fails, the status keeps its initial -1, which ends the chain too.
      const int raw = ::pclose(out);
      run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      std::istringstream in(all);
      for (std::string line; std::getline(in, line);) run.lines.push_back(line);
    }
    results.push_back(std::move(run));
    if (results.back().status != 0) break;
  }
  return results;
}

ClientRun PlayRuns::runAndFinish(const std::string& name) {
  std::vector<ClientRun> runs = runPlay(shippedPlay(name));
  // Before the expectations, so a failed play leaves its pictures as well.
  keepShots();
  std::string all;
  // A failure message shows the earlier runs too, as the cause may lie in one of them.
  for (const ClientRun& r : runs) all += r.text();
  for (const ClientRun& r : runs) {
    EXPECT_EQ(r.status, 0) << all;
    EXPECT_TRUE(r.has("play: done")) << all;
    for (const auto& line : r.lines) EXPECT_EQ(line.find("script error"), std::string::npos) << r.play << ": " << line;
  }
  return runs.empty() ? ClientRun{} : runs.back();
}

std::map<std::string, std::vector<int>> PlayRuns::answered() const {
  std::map<std::string, std::vector<int>> out;
  if (!servers_) return out;
  for (const auto& r : servers_->servers().requestLog()) out[r.interfaceName].push_back(r.ret);
  return out;
}

nlohmann::json PlayRuns::document() const {
  if (!servers_) return nlohmann::json();
  // The document is returned by value, so no pointer into the accounts leaves the callback.
  return servers_->servers().state().with([](devserver::DevState& st) {
    const devserver::Account* last = nullptr;
    for (auto& [id, account] : st.accounts())
      if (account.document.contains("info") && (!last || account.uid > last->uid)) last = &account;
    return last ? last->document : nlohmann::json();
  });
}

void PlayRuns::keepShots() const {
  const fs::path kept = fs::path(testing_support::renderDir()) / "plays";
  fs::create_directories(kept);
  for (const std::string& name : devices_)
    for (const auto& e : fs::directory_iterator(device(name)))
      if (e.path().extension() == ".png")
        fs::copy_file(e.path(), kept / e.path().filename(), fs::copy_options::overwrite_existing);
}

}  // namespace plays
