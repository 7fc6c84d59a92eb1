// Writes the problem statement twice from one source: problem.en.tex for the judges that render
// LaTeX (they show the sample dialogue from data/sample/ themselves, so the source's
// @SAMPLE_DIALOGUE@ line is dropped there), and problem.html for those that show only a finished
// page (with the dialogue there, as a table). Both get @QUERY_LIMIT@ filled in. The LaTeX is
// also cut into the sections a Polygon statement is made of, one file each in SECTIONS_OUT:
// name.tex, legend.tex (what comes before the first section), interaction.tex and notes.tex
// (the example, with the dialogue as a table).
// Usage: make_statement SOURCE QUERY_LIMIT TRANSCRIPT TEX_OUT HTML_OUT SECTIONS_OUT
// TRANSCRIPT: the sample dialogue, "> " before each line sent to the program, "< " before each
// line it wrote. The source may use only what is turned into HTML below; anything else is
// refused, so that the page never shows LaTeX that was not understood.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (!in || !(text << in.rdbuf()))
        throw std::runtime_error("cannot read " + path);
    return text.str();
}

void write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string replace_all(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string escaped(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : ch == '&' ? "&amp;" : std::string(1, ch);
    return out;
}

// LaTeX of the statement's own small kind turned into HTML.
class Html {
public:
    explicit Html(std::string tex) : tex_(std::move(tex)) {}
    std::string text(char end = 0)
    {
        std::string out;
        while (at_ < tex_.size() && tex_[at_] != end) {
            const char ch = tex_[at_++];
            if (ch == '\\')
                out += command();
            else if (ch == '$')
                out += math();
            else if (ch == '{' || ch == '}' || ch == '%' || ch == '~' || ch == '&' || ch == '_' || ch == '^')
                throw std::runtime_error(std::string("no HTML for '") + ch + "' near " + near());
            else
                out += escaped(std::string(1, ch));
        }
        if (end && at_++ >= tex_.size())
            throw std::runtime_error(std::string("no closing '") + end + "'");
        return out;
    }

private:
    std::string near() const { return "\"" + tex_.substr(at_ > 20 ? at_ - 20 : 0, 40) + "\""; }
    std::string argument()
    {
        if (at_ >= tex_.size() || tex_[at_] != '{')
            throw std::runtime_error("an argument in braces expected near " + near());
        ++at_;
        return text('}');
    }
    std::string command()
    {
        std::size_t start = at_;
        while (at_ < tex_.size() && std::isalpha((unsigned char)tex_[at_]))
            ++at_;
        const std::string name = tex_.substr(start, at_ - start);
        if (name == "texttt")
            return "<code>" + argument() + "</code>";
        if (name == "textbf")
            return "<b>" + argument() + "</b>";
        if (name == "emph")
            return "<em>" + argument() + "</em>";
        throw std::runtime_error("no HTML for \\" + name + " near " + near());
    }
    // $...$: letters are variables, \le and \ge their signs, a minus a minus sign.
    std::string math()
    {
        std::string out;
        while (at_ < tex_.size() && tex_[at_] != '$') {
            const char ch = tex_[at_++];
            if (ch == '\\') {
                std::size_t start = at_;
                while (at_ < tex_.size() && std::isalpha((unsigned char)tex_[at_]))
                    ++at_;
                const std::string name = tex_.substr(start, at_ - start);
                if (name != "le" && name != "ge")
                    throw std::runtime_error("no HTML for \\" + name + " in math near " + near());
                out += name == "le" ? "&le;" : "&ge;";
            } else if (std::isalpha((unsigned char)ch)) {
                out += std::string("<var>") + ch + "</var>";
            } else if (ch == '-') {
                out += "&minus;";
            } else {
                out += escaped(std::string(1, ch));
            }
        }
        if (at_++ >= tex_.size())
            throw std::runtime_error("no closing '$'");
        return out;
    }
    const std::string tex_;
    std::size_t at_ = 0;
};

// The dialogue as a table: what the program reads on the left, what it writes on the right.
std::string dialogue_table(const std::string& transcript)
{
    std::string rows;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 2 || (line.compare(0, 2, "> ") != 0 && line.compare(0, 2, "< ") != 0))
            throw std::runtime_error("not a transcript line: " + line);
        const std::string cell = "<td><code>" + escaped(line.substr(2)) + "</code></td>";
        rows += line[0] == '>' ? "<tr>" + cell + "<td></td></tr>\n" : "<tr><td></td>" + cell + "</tr>\n";
    }
    return "<table class=\"dialogue\">\n<tr><th>read</th><th>write</th></tr>\n" + rows + "</table>";
}

// The statement's blocks: \problemname, \section*, the dialogue, and paragraphs; comment lines
// are for judges only.
std::string html_page(const std::string& tex, const std::string& transcript)
{
    std::vector<std::string> paragraphs(1);
    std::istringstream lines(tex);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '%')
            continue;
        if (line.empty()) {
            if (!paragraphs.back().empty())
                paragraphs.emplace_back();
        } else {
            paragraphs.back() += (paragraphs.back().empty() ? "" : "\n") + line;
        }
    }
    std::string title, body;
    for (const std::string& p : paragraphs) {
        if (p.empty())
            continue;
        auto heading = [&](const char* command) {
            const std::string open = std::string(command) + "{";
            return p.compare(0, open.size(), open) == 0 && p.back() == '}' && p.find('\n') == std::string::npos
                       ? Html(p.substr(open.size(), p.size() - open.size() - 1)).text()
                       : std::string();
        };
        if (std::string name = heading("\\problemname"); !name.empty()) {
            title = name;
            body += "<h1>" + name + "</h1>\n";
        } else if (std::string section = heading("\\section*"); !section.empty()) {
            body += "<h2>" + section + "</h2>\n";
        } else if (p == "@SAMPLE_DIALOGUE@") {
            body += dialogue_table(transcript) + "\n";
        } else {
            body += "<p>" + Html(p).text() + "</p>\n";
        }
    }
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
           "</title>\n<style>\nbody { max-width: 42em; margin: 2em auto; font-family: serif; line-height: 1.4; }\n"
           "table.dialogue { border-collapse: collapse; }\n"
           "table.dialogue td, table.dialogue th { border: 1px solid #999; padding: 0.1em 1em; text-align: left; }\n"
           "</style>\n</head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

// The dialogue as a LaTeX table, as dialogue_table() makes it for the page.
std::string dialogue_tabular(const std::string& transcript)
{
    std::string rows;
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        const std::string cell = "\\texttt{" + line.substr(2) + "}";
        rows += line[0] == '>' ? cell + " & \\\\\n" : " & " + cell + " \\\\\n";
    }
    return "\\begin{tabular}{|l|l|}\n\\hline\nread & write \\\\\n\\hline\n" + rows + "\\hline\n\\end{tabular}\n";
}

// The statement cut at its headings: the name, the text before the first section, and each
// section by its heading ("Interaction", "Example"); comment lines are for judges only.
void write_sections(const std::string& tex, const std::string& transcript, const std::string& dir)
{
    std::map<std::string, std::string> sections;
    std::string current = "legend";
    std::istringstream lines(tex);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line[0] == '%')
            continue;
        const std::string name = "\\problemname{", section = "\\section*{";
        if (line.compare(0, name.size(), name) == 0 && line.back() == '}')
            sections["name"] = line.substr(name.size(), line.size() - name.size() - 1) + "\n";
        else if (line.compare(0, section.size(), section) == 0 && line.back() == '}')
            current = line.substr(section.size(), line.size() - section.size() - 1);
        else if (line == "@SAMPLE_DIALOGUE@")
            sections[current] += dialogue_tabular(transcript);
        else
            sections[current] += line + "\n";
    }
    auto trimmed = [](std::string text) {
        text.erase(0, text.find_first_not_of('\n'));
        text.erase(text.find_last_not_of('\n') + 1);
        return text + "\n";
    };
    for (const auto& [file, heading] : {std::pair<const char*, const char*>{"name", "name"}, {"legend", "legend"},
                                        {"interaction", "Interaction"}, {"notes", "Example"}}) {
        if (sections.count(heading) == 0)
            throw std::runtime_error(std::string("no ") + heading + " in the statement");
        write(dir + "/" + file + ".tex", trimmed(sections[heading]));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: make_statement SOURCE QUERY_LIMIT TRANSCRIPT TEX_OUT HTML_OUT SECTIONS_OUT\n");
        return 2;
    }
    try {
        const std::string tex = replace_all(read(argv[1]), "@QUERY_LIMIT@", argv[2]);
        write(argv[4], replace_all(tex, "@SAMPLE_DIALOGUE@\n\n", ""));
        write(argv[5], html_page(tex, read(argv[3])));
        write_sections(tex, read(argv[3]), argv[6]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_statement: %s\n", e.what());
        return 2;
    }
    return 0;
}
