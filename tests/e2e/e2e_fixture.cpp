#include "e2e_fixture.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/code_page.h"
#include "platform/platform.h"

namespace kalvex::testing {

namespace {

// The built executable, copied once beside the test's Kalvex.ini: a copy already running
// is started again rather than overwritten.
std::string Install(const std::string& folder, const std::string& ini) {
  const std::string bin = folder + "/bin";
  const std::string exe = bin + "/" + ProgramFileName("kalvex");
  if (!PathExists(exe)) {
    std::filesystem::create_directories(bin);
    std::filesystem::copy_file(BinaryDir() + "/src/app/" + ProgramFileName("kalvex"), exe);
  }
  WriteFile(bin + "/Kalvex.ini", ini);
  return exe;
}

// Words of a command line's tail, as a shell splits them: blanks part them, and a text
// in single or double quotes (ShellQuoted) is one word.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (const char c : text) {
    if (quote != 0) {
      if (c == quote)
        quote = 0;
      else
        word += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

}  // namespace

std::string EndToEndTest::Native(const std::string& path) { return platform::NativePath(path); }

std::string EndToEndTest::RunLog(const std::string& portal_code) const {
  return ReadRunLog(Windir() + "/TEMP/DadozoVavire" + portal_code + ".log");
}

void EndToEndTest::WritePhoto(const std::string& folder, const std::string& file) {
  WriteFile(folder + "/" + file, "\xFF\xD8\xFF\xE0 photo " + file + "\xFF\xD9");
}

RunResult EndToEndTest::RunKalvex(const std::string& ini, const std::string& portal,
                                  const std::string& environment) {
  std::vector<std::pair<std::string, std::optional<std::string>>> settings;
  for (const std::string& setting : Words(environment)) {
    const size_t equals = setting.find('=');
    settings.emplace_back(setting.substr(0, equals), setting.substr(equals + 1));
  }
  Process run = Launch(ini, portal, "run", Windir().c_str(), {}, settings);
  RunResult result;
  result.exit_code = WaitWithin(run, std::chrono::minutes(2));
  result.out = CapturedText(ReadFile(dir_.path() + "/out-run"));
  result.err = CapturedText(ReadFile(dir_.path() + "/err-run"));
  return result;
}

Process EndToEndTest::Launch(
    const std::string& ini, const std::string& portal, const std::string& tag, const char* windir,
    const std::vector<std::string>& options,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment) {
  const std::string exe = Install(dir_.path(), ini);
  ProcessOptions settings;
  settings.working_folder = dir_.path();
  settings.output_file = dir_.path() + "/out-" + tag;
  settings.error_file = dir_.path() + "/err-" + tag;
  settings.environment = {{"DISPLAY", std::nullopt},
                          {"WAYLAND_DISPLAY", std::nullopt},
                          {"Windir", windir ? std::optional<std::string>(windir) : std::nullopt}};
  settings.environment.insert(settings.environment.end(), environment.begin(), environment.end());
  std::vector<std::string> argv = {exe, "--console"};
  argv.insert(argv.end(), options.begin(), options.end());
  for (const std::string& word : Words(portal)) argv.push_back(word);
  return Process(argv, settings);
}

RunResult EndToEndTest::Wait(Process& run, const std::string& tag) {
  RunResult result;
  result.exit_code = run.Wait();
  result.out = CapturedText(ReadFile(dir_.path() + "/out-" + tag));
  result.err = CapturedText(ReadFile(dir_.path() + "/err-" + tag));
  return result;
}

std::string EndToEndTest::Ini(const FtpTestServer& images, const std::string& section,
                              const std::string& drop_host, const std::string& drop_user,
                              const std::string& drop_password, const std::string& switches) const {
  return "[Options]\r\nPathImages=" + Photos() +
         "\r\nURLImages=http://127.0.0.1/pixtrove\r\n"
         "[Pixtrove]\r\nServeurFTP=" +
         images.HostField() + "\r\nUser=" + images.options().user +
         "\r\nPassWord=" + images.options().password + "\r\nPathFTP=www/pixtrove\r\n[" + section +
         "]\r\nServeurFTP=" + drop_host + "\r\nUser=" + drop_user +
         "\r\nPassWord=" + drop_password + "\r\nPathFTP=\r\n" + switches;
}

FtpServerOptions EndToEndTest::ImageServerOptions() {
  FtpServerOptions options;
  options.folders = {"www/pixtrove"};
  return options;
}

FtpServerOptions EndToEndTest::DropOptions(const std::string& user, const std::string& password) {
  FtpServerOptions options;
  options.user = user;
  options.password = password;
  return options;
}

std::vector<std::string> EndToEndTest::Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string EndToEndTest::Latin9(const std::string& utf8) {
  return kalvex::FromUtf8(utf8, "ISO-8859-15");
}

namespace {

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::unique_ptr<zip_t, ZipCloser> OpenArchive(const std::string& path) {
  int error = 0;
  return std::unique_ptr<zip_t, ZipCloser>(
      zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
}

// The bytes of entry `index`; false when it cannot be read whole, its CRC checked.
bool ReadEntry(zip_t* archive, zip_uint64_t index, std::string& bytes) {
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive, index, 0));
  if (!file) return false;
  bytes.clear();
  char buffer[8192];
  zip_int64_t n;
  while ((n = zip_fread(file.get(), buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<size_t>(n));
  return n == 0;
}

}  // namespace

bool EndToEndTest::UnzipTestsOk(const std::string& archive) {
  const auto opened = OpenArchive(archive);
  if (!opened) return false;
  const zip_int64_t count = zip_get_num_entries(opened.get(), 0);
  std::string bytes;
  for (zip_int64_t i = 0; i < count; ++i)
    if (!ReadEntry(opened.get(), static_cast<zip_uint64_t>(i), bytes)) return false;
  return count >= 0;
}

std::vector<std::string> EndToEndTest::ArchiveEntries(const std::string& archive) {
  std::vector<std::string> entries;
  const auto opened = OpenArchive(archive);
  if (!opened) return entries;
  const zip_int64_t count = zip_get_num_entries(opened.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* name = zip_get_name(opened.get(), static_cast<zip_uint64_t>(i), 0))
      entries.push_back(name);
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::string EndToEndTest::ArchiveEntry(const std::string& archive, const std::string& entry) {
  const auto opened = OpenArchive(archive);
  std::string bytes;
  if (!opened) return bytes;
  const zip_int64_t index = zip_name_locate(opened.get(), entry.c_str(), 0);
  if (index < 0 || !ReadEntry(opened.get(), static_cast<zip_uint64_t>(index), bytes)) return "";
  return bytes;
}

}  // namespace kalvex::testing
