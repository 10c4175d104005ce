#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"

namespace zel {

// What the log may show of a text: the secrets this program keeps, masked as
// "***" wherever they stand. The log passes every line it writes through
// masked, so no handler and no new line can forget it; a line that shows only
// the start of a long text takes that start from shown, which masks before it
// cuts, so a secret the cut would split is masked whole.
//
// A secret is found two ways:
// - By its name: whatever follows a secret name and "=", the name written as
//   is or form-encoded, in any case, wherever it stands (after "&", "?", a
//   blank, or inside another key's value), becomes "***" up to the next "&"
//   or line end: an answer's reader takes blanks and ";" into a value, and a
//   query's encoded value holds no "&".
// - By its value: the value the program now keeps for a secret (learn) and
//   the latest values answers named as secrets (hear), written as is,
//   form-encoded or percent-encoded, and the values the text itself names,
//   become "***" wherever they stand: an answer that puts one under another
//   name or none shows nothing of it either, before or after its name.
class SecretMask {
public:
    // How much of a long text a log line shows.
    static constexpr std::size_t lineCut = 200;
    // A value kept for a secret is found only when it is at least this long:
    // one of a few bytes would mask words and numbers all over the log. Its
    // name still masks it.
    static constexpr std::size_t shortestValue = 6;
    // A longer value is found by its first this many bytes, and masked as far
    // as it then goes on: what one place of a text costs to test stays small
    // however long the values are.
    static constexpr std::size_t valueProbe = 64;

    // The names of the secrets: the install identity that the sync server
    // issues and every request carries back ("installId", "installChk"), and
    // the identifiers a restore claims an install by ("restoreBy1" to
    // "restoreBy5"). The digest a request is signed with is no secret: it is
    // made over a signing text that ships for anyone to read.
    static const std::vector<std::string>& secretNames();
    static bool isSecretName(std::string_view name);

    // The preference store calls this for every value it stores or reads: a
    // value under the key that keeps a secret becomes that secret's value (the
    // one before is no longer looked for; an empty one ends the search). A
    // secret held outside the store is learnt under its name. Other keys
    // change nothing.
    static void learn(std::string_view key, std::string_view value);

    // A whole answer as it arrived: the values it names as secrets stay looked
    // for (the latest sixteen of all answers), so the lines its reader writes
    // about its pieces mask them before the reader has kept any.
    static void hear(std::string_view answer);

    // The text with every secret masked.
    static std::string masked(std::string_view text);
    // The start of the masked text: at most cut bytes, and "..." when there
    // was more. It reads the text once for the values it names, and copies no
    // more than it shows.
    static String shown(std::string_view text, std::size_t cut = lineCut);
};

} // namespace zel
