// An open declaration for the export tests: scratch installation, data, work and filing
// program folders, the working copies of the lists, a scripted operator, a fake clock at
// 01/03/2021 09:00:00, a municipality table and fake hashing tools.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/cp850.h"
#include "core/operator.h"
#include "export/export.h"
#include "store/catalogue.h"
#include "store/shipped.h"
#include "store/table.h"
#include "tax/whole_declaration.h"
#include "tests/support/open_declaration.h"

namespace tarvo::exporter::test {

namespace fs = std::filesystem;
using Fields = std::initializer_list<std::pair<const char*, Value>>;

inline constexpr const char* kTitular = "11144477735";

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A golden document: written for review with a line break between pieces; the line
// breaks are not part of the document (the CR LF after the XML declaration is).
inline std::string golden(const std::string& name) {
    const char* src = std::getenv("TARVO_SOURCE_DIR");
    const std::string text = read_file(fs::path(src ? src : ".") / "tests/export/golden" / name);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != '\n' || (i > 0 && text[i - 1] == '\r')) out.push_back(text[i]);
    return out;
}

// The names of the root element's children, in order (attribute values hold no markup).
inline std::vector<std::string> root_children(const std::string& doc) {
    std::vector<std::string> names;
    int depth = 0;
    for (std::size_t i = doc.find('<'); i != std::string::npos; i = doc.find('<', i + 1)) {
        const std::size_t end = doc.find('>', i);
        if (end == std::string::npos) break;
        if (doc[i + 1] == '?') continue;
        if (doc[i + 1] == '/') {
            --depth;
            continue;
        }
        std::size_t n = i + 1;
        while (n < end && doc[n] != ' ' && doc[n] != '/' && doc[n] != '>') ++n;
        if (depth == 1) names.push_back(doc.substr(i + 1, n - i - 1));
        if (doc[end - 1] != '/') ++depth;
    }
    return names;
}

inline const std::vector<std::string> kRootOrder = {
    "contribuinte", "dependentes", "alimentandos", "rendPJ", "rendPJComExigibilidade", "rendPFTitular",
    "rendPFDependente", "rendAcm", "rendIsentos", "rendTributacaoExclusiva", "impostoPago", "herdeiros",
    "pagamentos", "doacoes", "bens", "dividas", "espolio", "resumo", "colecaoEstatutoCriancaAdolescente",
    "colecaoEstatutoIdoso", "comparativo", "doacoesEleitorais", "saida", "rendaVariavel",
    "rendaVariavelDependente", "fundosInvestimentos", "fundosInvestimentosDependente", "atividadeRural", "gcap",
    "copiaIdentificador"};

// What every exported document must be: ASCII only (no control byte but the CR LF after
// the XML declaration), well-formed for xmllint, the root's children in the program's order.
inline void expect_sound_document(const std::string& doc, const fs::path& scratch) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    ASSERT_EQ(doc.compare(0, head.size(), head), 0);
    for (std::size_t i = head.size(); i < doc.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(doc[i]);
        ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " at " << i;
    }
    EXPECT_EQ(doc.substr(doc.size() - 9), "</classe>");
    write_file(scratch, doc);
    EXPECT_EQ(std::system(("xmllint --noout " + scratch.string() + " 2>/dev/null").c_str()), 0) << "xmllint refused it";
    EXPECT_EQ(root_children(doc), kRootOrder);
}

class ExportTest : public ::testing::Test, protected ::tarvo::test::OpenDeclaration<ScriptedOperator> {
protected:
    void SetUp() override {
        std::string tmpl = (fs::path(::testing::TempDir()) / "tarvo_export_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        for (const char* f : {"irpf", "tools"}) fs::create_directories(root / f);
        ::tarvo::test::set_terminal_folders(access.settings, root);
        set_clock(&clock);
        ASSERT_EQ(open_lists({2, 3, 4, 5, 6, 7, 12}), 0);
        const store::TableDef* muni = store::find_table(64);
        ASSERT_EQ(store::build_table_from_csv(*muni, "NROMUNI,NOMEMUNI,UNIFED,CODCID\n7107,São Paulo,SP,3550308\n",
                                              access.path_of(*muni)),
                  "");
        client(kTitular);
        settings.LOCIRPF = (root / "irpf").string() + "/";
        settings.LOCTRAB = (root / "trab").string() + "/";
        settings.NUSU = "03";
        settings.stamp.command = {stamper("ok", "conf=\"${1%.xml}.conf\"\necho carimbo > \"$conf\"\n")};
        settings.stamp.working_dir = (root / "tools").string();
        settings.stamp.timeout = std::chrono::seconds(20);
    }
    void TearDown() override {
        if (HasFailure())
            for (const auto& e : op.events())
                if (e.kind != ScriptedOperator::Kind::Status) std::cerr << "operator: " << cp850_to_utf8(e.text) << "\n";
        access.close_all();
        set_clock(nullptr);
        fs::remove_all(root);
    }

    // A fake hashing tool: a shell script with this body, its path answered.
    std::string stamper(const std::string& name, const std::string& body) {
        const fs::path p = root / "tools" / (name + ".sh");
        write_file(p, "#!/bin/sh\n" + body);
        ::chmod(p.c_str(), 0755);
        return p.string();
    }

    // The client's record in the data folder's register (for the register updates).
    void register_client(Fields fields = {}) {
        ASSERT_TRUE(access.ABERTURA(9));
        store::Table& t = access.area(9);
        ASSERT_TRUE(t.append_blank());
        t.put("CPF", Value(std::string(kTitular)));
        for (const auto& [name, value] : fields) t.put(name, value);
        t.unlock();
        access.close(9);
    }
    Value register_field(const char* name) {
        EXPECT_TRUE(access.ABERTURA(9));
        store::Table& t = access.area(9);
        t.set_order(1);
        EXPECT_TRUE(t.seek(Value(std::string(kTitular))));
        Value v = t.get(name);
        access.close(9);
        return v;
    }

    // The declaration computed from its lists, as loading it computes it (tax::BALANCO).
    virtual void compute() { tax::BALANCO(d); }
    // The declaration computed, then its document (GERAR).
    bool export_document() {
        compute();
        return GERAR(d, settings, session);
    }
    // Runs the export; the document written.
    std::string generate() {
        EXPECT_TRUE(export_document());
        return work_document();
    }
    // The text of the first element `name` (its start tag up to its own end).
    static std::string element(const std::string& doc, const std::string& name) {
        const std::size_t at = doc.find("<" + name + " ") != std::string::npos ? doc.find("<" + name + " ")
                                                                                : doc.find("<" + name + ">");
        if (at == std::string::npos) return {};
        const std::size_t end = doc.find("</" + name + ">", at);
        const std::size_t self = doc.find("/>", at);
        if (end == std::string::npos) return doc.substr(at, self + 2 - at);
        return doc.substr(at, end + name.size() + 3 - at);
    }

    // The value of attribute `name` in an element's text ("<none>" when absent).
    static std::string attribute(const std::string& text, const std::string& name) {
        const std::size_t at = text.find(" " + name + "=\"");
        if (at == std::string::npos) return "<none>";
        const std::size_t start = at + name.size() + 3;
        return text.substr(start, text.find('"', start) - start);
    }

    // The document GERAR wrote.
    std::string work_document() { return read_file(work_file(settings)); }
    std::string exported(const std::string& extension = ".xml") {
        return read_file(declaration_file(settings, kTitular, extension));
    }
    bool exists(const std::string& extension) { return fs::exists(declaration_file(settings, kTitular, extension)); }

    fs::path root;
    FakeClock clock{Date::from_dmy(1, 3, 2021), 9 * 3600};
    ExportSettings settings;
    ExportSession session;
};

}  // namespace tarvo::exporter::test
