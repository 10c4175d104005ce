/*
 * Turns a POSIX locale name into a Windows language number by table lookup. current picks the name
 * from the environment and hands it to fromPosixName, which strips codeset and modifier,
 * normalises the case and tries language with territory before language alone. Both give United
 * States English when nothing fits, so callers never see 0.
 */
#include "platform/WindowsLocale.h"

#include <cstdlib>
#include <cstring>

namespace zel {
namespace {

constexpr unsigned englishUnitedStates = 1033;

// Names are stored with a lower-case language and an upper-case territory, the form fromPosixName
// builds before it looks them up.
struct LocaleNumber {
    const char* name;
    unsigned number;
};

// Language alone means Windows' default sub-language for it.
const LocaleNumber table[] = {
    {"ar", 1025},    {"ar_EG", 3073}, {"ar_SA", 1025}, {"be", 1059},    {"be_BY", 1059}, {"bg", 1026},
    {"bg_BG", 1026}, {"ca", 1027},    {"ca_ES", 1027}, {"cs", 1029},    {"cs_CZ", 1029}, {"da", 1030},
    {"da_DK", 1030}, {"de", 1031},    {"de_AT", 3079}, {"de_CH", 2055}, {"de_DE", 1031}, {"de_LI", 5127},
    {"de_LU", 4103}, {"el", 1032},    {"el_GR", 1032}, {"en", 1033},    {"en_AU", 3081}, {"en_CA", 4105},
    {"en_GB", 2057}, {"en_IE", 6153}, {"en_IN", 16393}, {"en_NZ", 5129}, {"en_US", 1033}, {"en_ZA", 7177},
    {"es", 1034},    {"es_AR", 11274}, {"es_CL", 13322}, {"es_CO", 9226}, {"es_ES", 3082}, {"es_MX", 2058},
    {"et", 1061},    {"et_EE", 1061}, {"eu", 1069},    {"eu_ES", 1069}, {"fi", 1035},    {"fi_FI", 1035},
    {"fr", 1036},    {"fr_BE", 2060}, {"fr_CA", 3084}, {"fr_CH", 4108}, {"fr_FR", 1036}, {"fr_LU", 5132},
    {"gl", 1110},    {"gl_ES", 1110}, {"he", 1037},    {"he_IL", 1037}, {"hi", 1081},    {"hi_IN", 1081},
    {"hr", 1050},    {"hr_HR", 1050}, {"hu", 1038},    {"hu_HU", 1038}, {"id", 1057},    {"id_ID", 1057},
    {"is", 1039},    {"is_IS", 1039}, {"it", 1040},    {"it_CH", 2064}, {"it_IT", 1040}, {"ja", 1041},
    {"ja_JP", 1041}, {"ko", 1042},    {"ko_KR", 1042}, {"lt", 1063},    {"lt_LT", 1063}, {"lv", 1062},
    {"lv_LV", 1062}, {"ms", 1086},    {"ms_MY", 1086}, {"nb", 1044},    {"nb_NO", 1044}, {"nl", 1043},
    {"nl_BE", 2067}, {"nl_NL", 1043}, {"nn", 2068},    {"nn_NO", 2068}, {"no", 1044},    {"no_NO", 1044},
    {"pl", 1045},    {"pl_PL", 1045}, {"pt", 1046},    {"pt_BR", 1046}, {"pt_PT", 2070}, {"ro", 1048},
    {"ro_RO", 1048}, {"ru", 1049},    {"ru_RU", 1049}, {"sk", 1051},    {"sk_SK", 1051}, {"sl", 1060},
    {"sl_SI", 1060}, {"sv", 1053},    {"sv_FI", 2077}, {"sv_SE", 1053}, {"th", 1054},    {"th_TH", 1054},
    {"tr", 1055},    {"tr_TR", 1055}, {"uk", 1058},    {"uk_UA", 1058}, {"vi", 1066},    {"vi_VN", 1066},
    {"zh", 2052},    {"zh_CN", 2052}, {"zh_HK", 3076}, {"zh_SG", 4100}, {"zh_TW", 1028},
};

// Compares exactly, row by row. No row has the number 0, so 0 is free to mean "not found".
unsigned lookUp(const std::string& name)
{
    for (const LocaleNumber& entry : table) {
        if (name == entry.name)
            return entry.number;
    }
    return 0;
}

} // namespace

unsigned WindowsLocale::fromPosixName(const std::string& name)
{
    // language[_territory][.codeset][@modifier]
    const std::size_t cut = name.find_first_of(".@");
    // Cuts at whichever mark comes first. Without one, cut is npos and substr keeps the whole
    // name.
    const std::string base = name.substr(0, cut);
    std::string language = base.substr(0, base.find('_'));
    for (char& c : language)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    std::string territory;
    if (base.find('_') != std::string::npos) {
        territory = base.substr(base.find('_') + 1);
        for (char& c : territory)
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // "de_BE" has no row, so the number stays 0 and "de" gives 1031.
    unsigned number = territory.empty() ? 0 : lookUp(language + "_" + territory);
    if (number == 0)
        number = lookUp(language);
    return number == 0 ? englishUnitedStates : number;
}

unsigned WindowsLocale::current()
{
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first one with text decides even if the table
        // does not know it: LC_ALL=C gives 1033 whatever LANG says.
        if (value != nullptr && *value != 0)
            return fromPosixName(value);
    }
    return englishUnitedStates;
}

} // namespace zel
