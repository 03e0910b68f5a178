// The README and the pages of docs/ link to one another and to files of the tree by relative
// links: each must name a file or folder that is there, so that a page renamed or a path moved
// fails here rather than in a reader's browser. Links to other sites and mail addresses are not
// followed; a link's anchor is not looked at, only the file it names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text without what Markdown shows as code: fenced blocks and code spans, where brackets
// and parentheses are no links.
std::string WithoutCode(const std::string& markdown)
{
    std::istringstream in(markdown);
    std::string line;
    std::string kept;
    std::string fence;
    while (std::getline(in, line)) {
        const size_t indent = line.find_first_not_of(' ');
        const std::string start = indent == std::string::npos || indent > 3 ? std::string() : line.substr(indent, 3);
        if (fence.empty() && (start == "```" || start == "~~~")) {
            fence = start;
            kept += '\n';
            continue;
        }
        if (!fence.empty()) {
            if (start == fence)
                fence.clear();
            kept += '\n';
            continue;
        }
        // A code span runs from a run of backticks to the next run of as many.
        std::string text;
        for (size_t at = 0; at < line.size();) {
            if (line[at] != '`') {
                text += line[at++];
                continue;
            }
            const size_t ticks = line.find_first_not_of('`', at) == std::string::npos
                                     ? line.size() - at
                                     : line.find_first_not_of('`', at) - at;
            const size_t close = line.find(std::string(ticks, '`'), at + ticks);
            if (close == std::string::npos) {
                text += line.substr(at, ticks);
                at += ticks;
                continue;
            }
            at = close + ticks;
        }
        kept += text + '\n';
    }
    return kept;
}

// The destination of an inline link or image whose "(" is at open: up to the unmatched ")", or
// within <...>; a title after it is dropped.
std::string Destination(const std::string& text, size_t open)
{
    size_t at = open + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    if (at < text.size() && text[at] == '<') {
        const size_t close = text.find('>', at);
        return close == std::string::npos ? std::string() : text.substr(at + 1, close - at - 1);
    }
    std::string destination;
    int depth = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || (c == ')' && depth == 0))
            break;
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        destination += c;
    }
    return destination;
}

// Every link destination of a Markdown text: inline links and images, "[text](destination)",
// and link reference definitions, "[label]: destination".
std::vector<std::string> LinkDestinations(const std::string& markdown)
{
    const std::string text = WithoutCode(markdown);
    std::vector<std::string> found;
    for (size_t at = text.find("]("); at != std::string::npos; at = text.find("](", at + 2))
        found.push_back(Destination(text, at + 1));
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || indent > 3 || line[indent] != '[')
            continue;
        const size_t close = line.find("]:", indent);
        if (close == std::string::npos)
            continue;
        // As an inline link's, from just before it: within <...>, or up to a space.
        const std::string destination = Destination(line, close + 1);
        if (!destination.empty())
            found.push_back(destination);
    }
    return found;
}

// Whether a destination names a place on another site or a mail address: a scheme before a colon
// ("https:", "mailto:").
bool HasScheme(const std::string& destination)
{
    const size_t colon = destination.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(destination[0])))
        return false;
    return std::all_of(destination.begin(), destination.begin() + std::ptrdiff_t(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// The file part of a relative link, its %XX escapes decoded; empty for a link within the page.
std::string FilePart(const std::string& destination)
{
    const std::string path = destination.substr(0, destination.find_first_of("#?"));
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            decoded += char(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

// The relative links of a page that name nothing in the tree: a link is read from the page's own
// folder, or from the top of the tree when it starts with "/".
std::vector<std::string> BrokenLinks(const fs::path& page, const fs::path& root)
{
    std::vector<std::string> broken;
    for (const std::string& destination : LinkDestinations(ReadText(page))) {
        if (destination.empty() || HasScheme(destination))
            continue;
        const std::string file = FilePart(destination);
        if (file.empty())
            continue;
        const fs::path named = file[0] == '/' ? root / file.substr(1) : page.parent_path() / file;
        std::error_code missing;
        if (!fs::exists(named, missing))
            broken.push_back(destination);
    }
    return broken;
}

// The README and every page of docs/.
std::vector<fs::path> Pages(const fs::path& root)
{
    std::vector<fs::path> pages = {root / "README.md"};
    std::error_code none;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / "docs", none))
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    std::sort(pages.begin() + 1, pages.end());
    return pages;
}

// Which destinations are links at all, and which are left alone: a table of Markdown and the
// destinations read from it.
TEST(DocLinks, ReadsTheDestinationsMarkdownLinksTo)
{
    const struct {
        const char* markdown;
        std::vector<std::string> destinations;
    } cases[] = {
        {"see [the tests](docs/tests.md).", {"docs/tests.md"}},
        {"![a picture](pictures/a.png \"its title\")", {"pictures/a.png"}},
        {"[the host](<my docs/host.md>) and [that](docs/host.md#on-windows)",
         {"my docs/host.md", "docs/host.md#on-windows"}},
        {"[a link](a_(b).md) then (not a link)", {"a_(b).md"}},
        {"[label]: docs/bench.md\n  [other]: <docs/a b.md> \"title\"", {"docs/bench.md", "docs/a b.md"}},
        {"in code: `[a](b.md)` and ``[c](`d`.md)``", {}},
        {"```\n[a](b.md)\n```\n~~~\n[c](d.md)\n~~~\n[e](f.md)", {"f.md"}},
        {"[site](https://example.org/x) [mail](mailto:a@example.org)", {"https://example.org/x", "mailto:a@example.org"}},
        {"plain [brackets] and (parentheses)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        EXPECT_EQ(LinkDestinations(c.markdown), c.destinations);
    }
}

// A page of a small tree of the test's own, with one link of each kind: those that name nothing
// are told, and only those.
TEST(DocLinks, TellsTheLinksThatNameNothing)
{
    const fs::path root = fs::temp_directory_path() / ("tarvola-doc-links-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "docs");
    fs::create_directories(root / "scripts");
    std::ofstream(root / "docs" / "host.md") << "# Host\n";
    std::ofstream(root / "docs" / "a b.md") << "# A B\n";
    std::ofstream(root / "scripts" / "test") << "#!/bin/sh\n";
    std::ofstream(root / "docs" / "page.md") << "[same folder](host.md)\n"
                                                "[anchor](host.md#options)\n"
                                                "[renamed page](hosts.md)\n"
                                                "[anchor of a renamed page](hosts.md#options)\n"
                                                "[up and over](../scripts/test)\n"
                                                "[a path moved](../script/test)\n"
                                                "[a folder](../scripts/)\n"
                                                "[from the top](/docs/host.md)\n"
                                                "[escaped](a%20b.md)\n"
                                                "[within the page](#options)\n"
                                                "[site](https://example.org/none.md)\n"
                                                "[mail](mailto:nobody@example.org)\n"
                                                "`[code](none.md)`\n"
                                                "[gone]: old/page.md\n";
    EXPECT_EQ(BrokenLinks(root / "docs" / "page.md", root),
              (std::vector<std::string>{"hosts.md", "hosts.md#options", "../script/test", "old/page.md"}));
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

// Every relative link of the README and of docs/ names a file or folder of the tree.
TEST(DocLinks, EveryRelativeLinkNamesAFile)
{
    const fs::path root = TARVOLA_SOURCE_DIR;
    const std::vector<fs::path> pages = Pages(root);
    ASSERT_GT(pages.size(), 1u) << "docs/ holds no page";
    for (const fs::path& page : pages) {
        SCOPED_TRACE(page.lexically_relative(root).string());
        EXPECT_EQ(BrokenLinks(page, root), std::vector<std::string>());
    }
}

// The README lists every page of docs/: a page it does not link to is one a reader never finds.
TEST(DocLinks, TheReadmeLinksToEveryPage)
{
    const fs::path root = TARVOLA_SOURCE_DIR;
    std::set<fs::path> linked;
    for (const std::string& destination : LinkDestinations(ReadText(root / "README.md")))
        if (!HasScheme(destination) && !FilePart(destination).empty())
            linked.insert((root / FilePart(destination)).lexically_normal());
    const std::vector<fs::path> pages = Pages(root);
    for (auto page = pages.begin() + 1; page != pages.end(); ++page)
        EXPECT_EQ(linked.count(page->lexically_normal()), 1u) << page->lexically_relative(root);
}

}  // namespace
