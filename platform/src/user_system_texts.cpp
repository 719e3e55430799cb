// The window manager's own texts, one row per interface language. The mnemonics sit where each
// language's Windows puts them: after the word in parentheses in the East Asian languages, so
// the access key stays a Latin letter the keyboard can type without an input method.
#include "user_system_texts.h"

#include <array>
#include <cstddef>

#include "plat/machine_facts.h"
#include "win/sysinfo.h"

namespace plat::user {
namespace {

constexpr size_t kTexts = static_cast<size_t>(SystemText::kCount);

struct LanguageTexts {
    LANGID language;
    std::array<const char16_t*, kTexts> texts;  // in SystemText's order
    // What follows the caption with PSH_PROPTITLE: every language here names the thing first.
    std::u16string_view properties;
};

constexpr LANGID kEnglish = 0x0409;
constexpr LANGID kJapanese = 0x0411;
constexpr LANGID kKorean = 0x0412;
constexpr LANGID kChineseSimplified = 0x0804;
constexpr LANGID kChineseTraditional = 0x0404;

// Ok, Cancel, Apply, Help, Back, Next, Finish, Close, Abort, Retry, Ignore, Yes, No, TryAgain,
// Continue, Error.
constexpr LanguageTexts kLanguages[] = {
    {kEnglish,
     {u"OK", u"Cancel", u"&Apply", u"Help", u"< &Back", u"&Next >", u"Finish", u"Close", u"&Abort",
      u"&Retry", u"&Ignore", u"&Yes", u"&No", u"&Try Again", u"&Continue", u"Error"},
     u" Properties"},
    {kJapanese,
     {u"OK", u"キャンセル", u"適用(&A)", u"ヘルプ", u"< 戻る(&B)", u"次へ(&N) >", u"完了",
      u"閉じる", u"中止(&A)", u"再試行(&R)", u"無視(&I)", u"はい(&Y)", u"いいえ(&N)", u"再実行(&T)",
      u"続行(&C)", u"エラー"},
     u"のプロパティ"},
    {kKorean,
     {u"확인", u"취소", u"적용(&A)", u"도움말", u"< 뒤로(&B)", u"다음(&N) >", u"마침", u"닫기",
      u"중단(&A)", u"다시 시도(&R)", u"무시(&I)", u"예(&Y)", u"아니요(&N)", u"다시 시도(&T)",
      u"계속(&C)", u"오류"},
     u" 속성"},
    {kChineseSimplified,
     {u"确定", u"取消", u"应用(&A)", u"帮助", u"< 上一步(&B)", u"下一步(&N) >", u"完成", u"关闭",
      u"中止(&A)", u"重试(&R)", u"忽略(&I)", u"是(&Y)", u"否(&N)", u"重试(&T)", u"继续(&C)",
      u"错误"},
     u" 属性"},
    {kChineseTraditional,
     {u"確定", u"取消", u"套用(&A)", u"說明", u"< 上一步(&B)", u"下一步(&N) >", u"完成", u"關閉",
      u"中止(&A)", u"重試(&R)", u"略過(&I)", u"是(&Y)", u"否(&N)", u"重試(&T)", u"繼續(&C)",
      u"錯誤"},
     u" 內容"},
};

constexpr bool EveryTextGiven() {
    for (const LanguageTexts& l : kLanguages)
        for (const char16_t* t : l.texts)
            if (!t || !t[0]) return false;
    return true;
}
static_assert(EveryTextGiven());

// Windows falls back by primary language: a Japanese, Korean or Chinese variant of any region
// reads its language's texts. Chinese splits by script: Singapore writes as the mainland does,
// Taiwan, Hong Kong and Macao in traditional characters.
const LanguageTexts& TextsFor(LANGID language) {
    LANGID wanted = kEnglish;
    switch (PRIMARYLANGID(language)) {
        case LANG_JAPANESE:
            wanted = kJapanese;
            break;
        case LANG_KOREAN:
            wanted = kKorean;
            break;
        case LANG_CHINESE: {
            const WORD sub = SUBLANGID(language);
            wanted = sub == SUBLANG_CHINESE_SIMPLIFIED || sub == SUBLANG_CHINESE_SINGAPORE
                         ? kChineseSimplified
                         : kChineseTraditional;
            break;
        }
        default:
            break;
    }
    for (const LanguageTexts& l : kLanguages)
        if (l.language == wanted) return l;
    return kLanguages[0];
}

}  // namespace

const char16_t* SystemTextIn(LANGID language, SystemText which) {
    const size_t at = static_cast<size_t>(which);
    return at < kTexts ? TextsFor(language).texts[at] : u"";
}

const char16_t* SystemTextOf(SystemText which) {
    return SystemTextIn(plat::Locale().uiLanguage, which);
}

std::u16string PropertiesTitle(std::u16string_view caption) {
    const LanguageTexts& l = TextsFor(plat::Locale().uiLanguage);
    std::u16string title(caption);
    title += l.properties;
    return title;
}

}  // namespace plat::user
