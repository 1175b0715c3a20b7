#include "page_recovery.hpp"

namespace vorlane {

PageRecovery::Step PageRecovery::processGone(Clock::time_point at) {
  while (!deaths_.empty() && at - deaths_.front() >= kDeathWindow) deaths_.pop_front();
  deaths_.push_back(at);
  return deaths_.size() >= kDeathsBeforeGivingUp ? Step::askPerson : Step::reload;
}

HostLanguage languageOfPageText(std::string_view text) {
  // Hangul syllables (U+AC00..U+D7A3) are EA B0 80 .. ED 9E A3 in UTF-8; jamo (U+1100..U+11FF)
  // E1 84 80 .. E1 87 BF; compatibility jamo (U+3130..U+318F) E3 84 B0 .. E3 86 8F.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(text[i + 1]);
    const unsigned code =
        ((a & 0x0fU) << 12) | ((b & 0x3fU) << 6) | (static_cast<unsigned char>(text[i + 2]) & 0x3fU);
    if ((a & 0xf0U) != 0xe0U) continue;
    if ((code >= 0xac00 && code <= 0xd7a3) || (code >= 0x1100 && code <= 0x11ff) ||
        (code >= 0x3130 && code <= 0x318f)) {
      return HostLanguage::korean;
    }
  }
  return HostLanguage::chinese;
}

PageFailureNotice pageFailureNotice(HostLanguage language, const std::filesystem::path& logFile) {
  // The log's path as the system writes it; UTF-8 on both systems.
  const auto path = logFile.u8string();
  const std::string where(path.begin(), path.end());
  if (language == HostLanguage::korean) {
    return {"Vorlane",
            "Vorlane 화면에 오류가 계속 발생하여 다시 불러오기를 멈췄습니다.\n\n"
            "무슨 일이 있었는지는 로그 파일에 기록되어 있습니다:\n" +
                where + "\n\n다시 시도하시겠습니까?",
            "다시 시도", "종료"};
  }
  return {"Vorlane",
          "Vorlane 的页面接连出错，已停止自动重新加载。\n\n发生了什么记录在日志文件中：\n" + where +
              "\n\n要再试一次吗？",
          "重试", "退出"};
}

}  // namespace vorlane
