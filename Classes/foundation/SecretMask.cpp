#include "foundation/SecretMask.h"

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>
#include <mutex>

#include "foundation/FormText.h"

namespace zel {

namespace {

struct Secret {
    const char* name;
    // The preference key the program keeps its value under; nullptr for one
    // held outside the store, learnt under its name.
    const char* storeKey;
};

const Secret secrets[] = {
    {"installId", "__synchandler__answer__installId"},
    {"installChk", "__synchandler__answer__installChk"},
    {"restoreBy1", nullptr},
    {"restoreBy2", nullptr},
    {"restoreBy3", nullptr},
    {"restoreBy4", nullptr},
    {"restoreBy5", nullptr},
};

constexpr std::size_t secretCount = std::size(secrets);

// How many values named in answers stay looked for, and how many a text's
// own names add while it is masked: a flood of them costs no more.
constexpr std::size_t heardLimit = 16;
// How much of a value named in an answer is kept: the room the store keeps
// for the install identity.
constexpr std::size_t longestHeard = 1024;

const char* const mark = "***";

using ByteSet = std::array<bool, 256>;

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower);
    return out;
}

bool contains(const std::vector<std::string_view>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// What is looked for, rebuilt whenever a value changes. The log may write
// from any thread, so every use holds the lock.
struct Kept {
    Kept()
    {
        for (const Secret& secret : secrets) {
            names.push_back(lowered(std::string(secret.name) + "="));
            const std::string encoded = lowered(encodeFormText(secret.name) + "=");
            if (encoded != names.back())
                names.push_back(encoded);
        }
        nameStarts.fill(false);
        for (const std::string& name : names) {
            nameStarts[static_cast<unsigned char>(name[0])] = true;
            if (name[0] >= 'a' && name[0] <= 'z')
                nameStarts[static_cast<unsigned char>(name[0] - 'a' + 'A')] = true;
        }
        rebuild();
    }

    void addForms(std::string_view value)
    {
        if (value.size() < SecretMask::shortestValue)
            return;
        forms.emplace_back(value);
        const std::string encoded = encodeFormText(value);
        if (encoded == value)
            return;
        forms.push_back(encoded);
        // An address writes a blank as "%20"; a "+" of the value is "%2B" in both.
        std::string percent;
        for (const char c : encoded)
            percent += c == '+' ? std::string("%20") : std::string(1, c);
        if (percent != encoded)
            forms.push_back(percent);
    }

    void rebuild()
    {
        forms.clear();
        for (const std::string& value : values)
            addForms(value);
        for (const std::string& value : heard)
            addForms(value);
        starts = nameStarts;
        for (const std::string& form : forms)
            starts[static_cast<unsigned char>(form[0])] = true;
    }

    std::mutex lock;
    // Each name with its "=", as written and form-encoded, in lower case.
    std::vector<std::string> names;
    ByteSet nameStarts{};
    // The value now kept for each secret, in the order of the table.
    std::string values[secretCount];
    // The latest values answers named as secrets, the oldest first.
    std::deque<std::string> heard;
    // Each value long enough to look for, as written, form-encoded and
    // percent-encoded.
    std::vector<std::string> forms;
    // The bytes a name or a value form may begin with.
    ByteSet starts{};
};

// Built on first use and never destroyed: the log may write before main and
// from static destructors.
Kept& kept()
{
    static Kept* instance = new Kept();
    return *instance;
}

// The length of the secret name and "=" that begin here; 0 when none does.
std::size_t nameAt(std::string_view text, std::size_t at, const Kept& state)
{
    for (const std::string& name : state.names) {
        if (text.size() - at < name.size())
            continue;
        std::size_t i = 0;
        while (i < name.size() && lower(text[at + i]) == name[i])
            ++i;
        if (i == name.size())
            return name.size();
    }
    return 0;
}

// Where a value that follows a name ends: an answer's reader takes blanks and
// ";" into it, and a query's encoded value holds no "&".
std::size_t valueEnd(std::string_view text, std::size_t from)
{
    return std::min(text.find_first_of("&\n", from), text.size());
}

// The values the text itself names as secrets, long enough to look for, up
// to the limit.
std::vector<std::string_view> namedValues(std::string_view text, const Kept& state)
{
    std::vector<std::string_view> named;
    std::size_t at = 0;
    while (at < text.size() && named.size() < heardLimit) {
        const std::size_t name = state.nameStarts[static_cast<unsigned char>(text[at])] ? nameAt(text, at, state) : 0;
        if (name == 0) {
            ++at;
            continue;
        }
        const std::size_t end = valueEnd(text, at + name);
        // An answer's line end arrives as a blank: looked for elsewhere, the
        // value leaves the blanks around it alone.
        std::string_view value = text.substr(at + name, end - at - name);
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        value.remove_suffix(value.size() - std::min(value.find_last_not_of(' ') + 1, value.size()));
        if (value.size() >= SecretMask::shortestValue && !contains(named, value))
            named.push_back(value);
        at = end;
    }
    return named;
}

// How many bytes of the text from here the value takes: a value longer than
// the probe counts from its first probe bytes on, and takes as much of the
// rest as follows; 0 when it does not begin here.
std::size_t matchAt(std::string_view text, std::size_t at, std::string_view value)
{
    const std::size_t probe = std::min(value.size(), SecretMask::valueProbe);
    if (text.size() - at < probe || text.compare(at, probe, value, 0, probe) != 0)
        return 0;
    std::size_t length = probe;
    while (length < value.size() && at + length < text.size() && text[at + length] == value[length])
        ++length;
    return length;
}

// The text masked until the result is longer than cut (or to its end): what
// lies past that is never copied, but a secret that begins before it is
// matched against the whole text, and a value the text names anywhere is
// looked for from its first byte on.
std::string mask(std::string_view text, std::size_t cut, const Kept& state)
{
    const std::vector<std::string_view> named = namedValues(text, state);
    ByteSet starts = state.starts;
    for (const std::string_view value : named)
        starts[static_cast<unsigned char>(value[0])] = true;

    std::string out;
    std::size_t at = 0;
    while (at < text.size() && out.size() <= cut) {
        if (!starts[static_cast<unsigned char>(text[at])]) {
            out += text[at++];
            continue;
        }
        if (const std::size_t name = nameAt(text, at, state)) {
            out.append(text.substr(at, name));
            out += mark;
            at = valueEnd(text, at + name);
            continue;
        }
        // The longest value that begins here, where several do.
        std::size_t value = 0;
        for (const std::string& form : state.forms)
            value = std::max(value, matchAt(text, at, form));
        for (const std::string_view form : named)
            value = std::max(value, matchAt(text, at, form));
        if (value > 0) {
            out += mark;
            at += value;
            continue;
        }
        out += text[at++];
    }
    return out;
}

} // namespace

const std::vector<std::string>& SecretMask::secretNames()
{
    static const std::vector<std::string>* names = [] {
        auto* list = new std::vector<std::string>();
        for (const Secret& secret : secrets)
            list->push_back(secret.name);
        return list;
    }();
    return *names;
}

bool SecretMask::isSecretName(std::string_view name)
{
    for (const Secret& secret : secrets)
        if (name == secret.name)
            return true;
    return false;
}

void SecretMask::learn(std::string_view key, std::string_view value)
{
    for (std::size_t i = 0; i < secretCount; ++i) {
        const Secret& secret = secrets[i];
        if (key != (secret.storeKey ? secret.storeKey : secret.name))
            continue;
        Kept& state = kept();
        const std::lock_guard<std::mutex> hold(state.lock);
        if (state.values[i] == value)
            return;
        state.values[i] = std::string(value);
        state.rebuild();
        return;
    }
}

void SecretMask::hear(std::string_view answer)
{
    Kept& state = kept();
    const std::lock_guard<std::mutex> hold(state.lock);
    const std::vector<std::string_view> named = namedValues(answer, state);
    if (named.empty())
        return;
    for (std::string_view value : named) {
        value = value.substr(0, longestHeard);
        const auto found = std::find(state.heard.begin(), state.heard.end(), value);
        if (found != state.heard.end())
            state.heard.erase(found);
        state.heard.emplace_back(value);
        if (state.heard.size() > heardLimit)
            state.heard.pop_front();
    }
    state.rebuild();
}

std::string SecretMask::masked(std::string_view text)
{
    Kept& state = kept();
    const std::lock_guard<std::mutex> hold(state.lock);
    return mask(text, std::string::npos, state);
}

String SecretMask::shown(std::string_view text, std::size_t cut)
{
    Kept& state = kept();
    std::string out;
    {
        const std::lock_guard<std::mutex> hold(state.lock);
        out = mask(text, cut, state);
    }
    if (out.size() > cut) {
        out.resize(cut);
        out += "...";
    }
    return String(out);
}

} // namespace zel
