// The clients' earlier years read from the declarations the filing program transmitted: one
// summary per client and year from the header, the identification, the model's totals record
// and the payments; a rectifying declaration over its original; clients registered nowhere
// passed over; a year read again replaced; a damaged file refused by its line.
#include <tuple>

#include "core/numbers.h"
#include "core/year.h"
#include "import/history.h"
#include "import/receipt.h"
#include "store/catalogue.h"
#include "store/table.h"
#include "tests/import/filing_records.h"
#include "tests/import/import_fixture.h"

namespace tarvo::import::test {
namespace {

constexpr int kExercise = 2019;  // the program of 2019: the base year 2018

class History : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        transmitted = root / "IRPF2019" / "transmitidas";
        fs::create_directories(transmitted);
    }

    static std::string name_of(const std::string& cpf, const char* model = "ORIGI") {
        return cpf + "-IRPF-A-" + std::to_string(kExercise) + "-" + std::to_string(kExercise - 1) + "-" + model + ".DEC";
    }
    static FilingRecordOut header(const std::string& cpf, bool rectifying = false, int exercise = kExercise) {
        return FilingRecordOut("IR").set("SISTEMA", "IRPF").set("EXERCICIO", std::to_string(exercise))
            .set("ANO_BASE", std::to_string(exercise - 1)).set("CODIGO_RECNET", "3000").set("IN_RETIFICADORA", rectifying ? "1" : "0")
            .set("NR_CPF", cpf).set("NM_NOME", "FULANO DE TAL");
    }
    static FilingRecordOut identification(const std::string& cpf, bool complete, bool debit = false, bool rectifying = false) {
        return FilingRecordOut("16", cpf).set("NM_NOME", "FULANO DE TAL").set("IN_COMPLETA", complete ? "S" : "N")
            .set("IN_RETIFICADORA", rectifying ? "S" : "N").set("IN_DEBITO_AUTOM", debit ? "S" : "N");
    }
    static FilingRecordOut payment(const std::string& cpf, const std::string& cents) {
        return FilingRecordOut("26", cpf).set("CD_PAGTO", "10").set("NR_BENEF", "11222333000181").set("NM_BENEF", "CLINICA")
            .set("VR_PAGTO", cents);
    }
    // The complete model's totals: a refund of 1,234.56.
    static FilingRecordOut complete_totals(const std::string& cpf, const std::string& taxable = "9000000") {
        return FilingRecordOut("20", cpf).set("VR_RENDJUR", taxable).set("VR_TOTTRIB", taxable).set("VR_DEDUC", "1500000")
            .set("VR_BASECALC", "7500000").set("VR_IMPOSTO", "800000").set("VR_IMPDEV", "765544").set("VR_TOTIMPPAGO", "890000")
            .set("VR_IMPREST", "123456").set("VR_BENSANT", "20000000").set("VR_BENSATUAL", "25000000").set("VR_DIVIDAANT", "300000")
            .set("VR_DIVIDAATUAL", "100000").set("VR_TOTISENTOS", "450000").set("VR_TOTEXCLUS", "120000")
            .set("VR_ALIQUOTA_EFETIVA", "0851");
    }
    // The simplified model's totals: 4,000.00 due, 1,500.00 left to pay.
    static FilingRecordOut simplified_totals(const std::string& cpf) {
        return FilingRecordOut("18", cpf).set("VR_RENDTRIB", "6000000").set("VR_DESCIMP", "1200000").set("VR_BASECALC", "4800000")
            .set("VR_IMPDEVIDO", "400000").set("VR_IMPOSTO", "250000").set("VR_IMPPAGAR", "150000").set("VR_TOTISENTO", "10000")
            .set("VR_TOTEXCLUSIVO", "20000").set("VR_TOTBENSANOBASEANTERIOR", "5000000").set("VR_TOTBENSANOBASE", "6000000")
            .set("VR_TOTDIVIDAANOBASEANTERIOR", "70000").set("VR_TOTDIVIDAANOBASE", "80000").set("VR_ALIQUOTAEFETIVA", "0666");
    }
    static FilingRecordOut closing(const std::string& cpf, bool complete, int totals = 1) {
        return FilingRecordOut("T9", cpf).set("QT_TOTAL", "6").set("QT_R16", "1").set(complete ? "QT_R20" : "QT_R18", std::to_string(totals));
    }
    std::vector<FilingRecordOut> complete_file(const std::string& cpf, const std::string& taxable = "9000000", bool rectifying = false) {
        return {header(cpf, rectifying), identification(cpf, true, false, rectifying), complete_totals(cpf, taxable),
                payment(cpf, "100000"), payment(cpf, "25050"), closing(cpf, true)};
    }
    fs::path dec(const std::string& name, const std::vector<FilingRecordOut>& records) {
        const fs::path p = transmitted / name;
        std::ofstream(p, std::ios::binary) << filing_file_text(name, records);
        return p;
    }

    HistoryCounts read(int exercise = kExercise) {
        access.close_all();
        const std::vector<std::string> registered = registered_clients(access, folders);
        return BUSCAESTA(access, registered, transmitted.string(), exercise);
    }
    // ULTANOS as text rows, by CPF + year.
    std::map<std::string, Record> stored() {
        access.close_all();
        store::Access a(op);
        a.settings = access.settings;
        std::map<std::string, Record> out;
        EXPECT_TRUE(a.ABERTURA(80, true));
        store::Table& t = a.area(80);
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted()) continue;
            Record r;
            for (std::size_t i = 0; i < t.field_count(); ++i) {
                const Value v = t.get(t.field(i).name);
                r[UPPER(t.field(i).name)] = v.is_number() ? trim(STR(v.number(), 20, t.field(i).decimals)) : trim(v.text());
            }
            out[r["CPF"] + "/" + r["ANOBASE"]] = r;
        }
        a.close_all();
        return out;
    }

    fs::path transmitted;
    std::vector<std::string> folders;
};

TEST_F(History, CompleteDeclarationGivesTheYearsSummary) {
    dec(name_of(kClient), complete_file(kClient));
    const HistoryCounts c = read();
    EXPECT_EQ(c.files, 1);
    EXPECT_EQ(c.stored, 1);
    EXPECT_EQ(c.refused, 0);
    const auto rows = stored();
    ASSERT_EQ(rows.count(std::string(kClient) + "/2018"), 1u);
    Record r = rows.at(std::string(kClient) + "/2018");
    EXPECT_EQ(r["NOMECONTR"], "FULANO DE TAL");
    EXPECT_EQ(r["COMPLETA"], "S");
    EXPECT_EQ(r["RESULTAD"], "2");
    EXPECT_EQ(r["VALIRPF"], "1234.56");
    EXPECT_EQ(r["TOTIMPOS"], "8900.00");
    EXPECT_EQ(r["TOTRTRIB"], "90000.00");
    EXPECT_EQ(r["TOTRISEN"], "4500.00");
    EXPECT_EQ(r["TOTRTRIE"], "1200.00");
    EXPECT_EQ(r["TOTPAGTO"], "1250.50");
    EXPECT_EQ(r["ABATIMEN"], "15000.00");
    EXPECT_EQ(r["BASECALC"], "75000.00");
    EXPECT_EQ(r["ALIQEFET"], "8.51");
    EXPECT_EQ(r["BENSANA"], "200000.00");
    EXPECT_EQ(r["BENSBASE"], "250000.00");
    EXPECT_EQ(r["DIVANA"], "3000.00");
    EXPECT_EQ(r["DIVBASE"], "1000.00");
}

TEST_F(History, SimplifiedDeclarationWithTaxToPay) {
    for (const bool debit : {false, true}) {
        SCOPED_TRACE(debit);
        dec(name_of(kClient), {header(kClient), identification(kClient, false, debit), simplified_totals(kClient), closing(kClient, false)});
        EXPECT_EQ(read().stored, 1);
        Record r = stored().at(std::string(kClient) + "/2018");
        EXPECT_EQ(r["COMPLETA"], "N");
        EXPECT_EQ(r["RESULTAD"], debit ? "3" : "1");
        EXPECT_EQ(r["VALIRPF"], "1500.00");
        // What was due less what was left to pay.
        EXPECT_EQ(r["TOTIMPOS"], "2500.00");
        EXPECT_EQ(r["TOTRTRIB"], "60000.00");
        EXPECT_EQ(r["ABATIMEN"], "12000.00");
        EXPECT_EQ(r["BASECALC"], "48000.00");
        EXPECT_EQ(r["TOTRISEN"], "100.00");
        EXPECT_EQ(r["TOTRTRIE"], "200.00");
        EXPECT_EQ(r["BENSANA"], "50000.00");
        EXPECT_EQ(r["BENSBASE"], "60000.00");
        EXPECT_EQ(r["DIVANA"], "700.00");
        EXPECT_EQ(r["DIVBASE"], "800.00");
        EXPECT_EQ(r["ALIQEFET"], "6.66");
        EXPECT_EQ(r["TOTPAGTO"], "0.00");
    }
}

TEST_F(History, RectifyingDeclarationOverItsOriginalAndClientsRegisteredNowhere) {
    dec(name_of(kClient, "ORIGI"), complete_file(kClient, "9000000"));
    dec(name_of(kClient, "RETIF"), complete_file(kClient, "9500000", true));
    dec(name_of(kOther), complete_file(kOther));  // registered in no folder
    const HistoryCounts c = read();
    EXPECT_EQ(c.files, 3);
    EXPECT_EQ(c.hidden, 1);
    EXPECT_EQ(c.unregistered, 1);
    EXPECT_EQ(c.stored, 1);
    const auto rows = stored();
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.at(std::string(kClient) + "/2018").at("TOTRTRIB"), "95000.00");

    // Registered in another folder of the folder list: read.
    const fs::path other = root / "outra";
    fs::create_directories(other);
    {
        store::Access a(op);
        a.settings = access.settings;
        a.settings.data_folder = other.string();
        ASSERT_TRUE(a.ABERTURA(9, true));
        ASSERT_TRUE(a.area(9).append_blank());
        a.area(9).put("CPF", Value(std::string(kOther)));
        a.area(9).commit();
        a.close_all();
    }
    folders = {other.string()};
    EXPECT_EQ(read().stored, 2);
    EXPECT_EQ(stored().count(std::string(kOther) + "/2018"), 1u);
}

TEST_F(History, ReadingAYearAgainReplacesThatYear) {
    dec(name_of(kClient), complete_file(kClient, "9000000"));
    ASSERT_EQ(read().stored, 1);
    // Another year's record of the client stays as it is.
    {
        store::Access a(op);
        a.settings = access.settings;
        ASSERT_TRUE(a.ABERTURA(80, true));
        ASSERT_TRUE(a.area(80).append_blank());
        a.area(80).put("CPF", Value(std::string(kClient)));
        a.area(80).put("ANOBASE", Value(std::string("2017")));
        a.area(80).put("TOTRTRIB", Value(123.0));
        a.area(80).commit();
        a.close_all();
    }
    dec(name_of(kClient), complete_file(kClient, "8000000"));
    EXPECT_EQ(read().stored, 1);
    auto rows = stored();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(std::string(kClient) + "/2018").at("TOTRTRIB"), "80000.00");
    EXPECT_EQ(rows.at(std::string(kClient) + "/2017").at("TOTRTRIB"), "123.00");

    // A damaged file keeps the client's record; a file gone takes its record with it.
    std::string bytes = read_bytes(transmitted / name_of(kClient));
    bytes[bytes.find("FULANO", 200)] = 'X';
    std::ofstream(transmitted / name_of(kClient), std::ios::binary) << bytes;
    const HistoryCounts c = read();
    EXPECT_EQ(c.refused, 1);
    EXPECT_NE(last_error().find("linha 2"), std::string::npos) << last_error();
    EXPECT_EQ(stored().at(std::string(kClient) + "/2018").at("TOTRTRIB"), "80000.00");
    fs::remove(transmitted / name_of(kClient));
    dec(name_of(kOther), complete_file(kOther));
    EXPECT_EQ(read().stored, 0);
    EXPECT_EQ(stored().count(std::string(kClient) + "/2018"), 0u);
    EXPECT_EQ(stored().count(std::string(kClient) + "/2017"), 1u);
}

// Last year's installation keeps its clients' earlier years: the converted clients' come
// along, a year already held here stays as it is, other clients' stay behind, and carrying
// them again adds nothing.
TEST_F(History, LastYearsInstallationHistoryComesWithTheConvertedClients) {
    const fs::path install = root / "instalacao2020";
    fs::create_directories(install);
    {
        const std::string path = (install / "ULTANOS.DBF").string();
        ASSERT_EQ(store::Table::create(path, store::find_table(80)->fields), store::CreateStatus::Created);
        store::Table t;
        ASSERT_EQ(t.open(path, store::OpenMode::Exclusive), store::OpenStatus::Ok);
        for (const auto& [cpf, year, taxable] : std::initializer_list<std::tuple<const char*, const char*, double>>{
                 {kClient, "2018", 5000}, {kClient, "2017", 700}, {kOther, "2018", 1}}) {
            ASSERT_TRUE(t.append_blank());
            t.put("CPF", Value(std::string(cpf)));
            t.put("ANOBASE", Value(std::string(year)));
            t.put("COMPLETA", Value(std::string("S")));
            t.put("TOTRTRIB", Value(taxable));
            t.commit();
        }
        t.close();
    }
    {
        store::Access a(op);
        a.settings = access.settings;
        ASSERT_TRUE(a.ABERTURA(80, true));
        ASSERT_TRUE(a.area(80).append_blank());
        a.area(80).put("CPF", Value(std::string(kClient)));
        a.area(80).put("ANOBASE", Value(std::string("2018")));
        a.area(80).put("TOTRTRIB", Value(9.0));
        a.area(80).commit();
        a.close_all();
    }
    PriorTable prior;
    std::string why;
    ASSERT_TRUE(read_prior_history(install.string(), prior, why)) << why;
    ASSERT_TRUE(prior.present);
    access.close_all();
    EXPECT_EQ(carry_history(access, prior, {kClient}), 1);
    auto rows = stored();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.at(std::string(kClient) + "/2018").at("TOTRTRIB"), "9.00");
    EXPECT_EQ(rows.at(std::string(kClient) + "/2017").at("TOTRTRIB"), "700.00");
    EXPECT_EQ(rows.at(std::string(kClient) + "/2017").at("COMPLETA"), "S");
    EXPECT_EQ(carry_history(access, prior, {kClient}), 0);
    EXPECT_EQ(stored().size(), 2u);

    // An installation without the table carries nothing and is no fault.
    PriorTable none;
    ASSERT_TRUE(read_prior_history((root / "vazia").string(), none, why)) << why;
    EXPECT_FALSE(none.present);
    EXPECT_EQ(carry_history(access, none, {kClient}), 0);
}

TEST_F(History, DamagedFilesAreRefusedByTheirLine) {
    dec(name_of(kClient), complete_file(kClient));
    ASSERT_EQ(read().stored, 1);
    const auto before = stored();
    struct Case {
        const char* what;
        std::vector<FilingRecordOut> records;
        const char* expected;  // in the fault's text (UTF-8)
    };
    const std::vector<Case> cases = {
        // The totals record taken out whole: every line's control number still right.
        {"totals missing", {header(kClient), identification(kClient, true), payment(kClient, "100"), closing(kClient, true)},
         "falta o registro de totais 20"},
        {"counted twice", {header(kClient), identification(kClient, true), complete_totals(kClient), closing(kClient, true, 2)},
         "o encerramento (T9) conta 2"},
        {"another exercise", {header(kClient, false, 2018), identification(kClient, true), complete_totals(kClient), closing(kClient, true)},
         "não de 2019"},
        {"simplified without its totals", {header(kClient), identification(kClient, false), complete_totals(kClient), closing(kClient, false, 0)},
         "falta o registro de totais 18"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        dec(name_of(kClient), k.records);
        const HistoryCounts c = read();
        EXPECT_EQ(c.refused, 1);
        EXPECT_EQ(c.stored, 0);
        EXPECT_NE(last_error().find(k.expected), std::string::npos) << last_error();
        EXPECT_EQ(stored(), before);
    }
    // A truncated line.
    std::string bytes = filing_file_text(name_of(kClient), complete_file(kClient));
    bytes.erase(bytes.find("\r\n", bytes.find("\r\n") + 2) - 5, 5);
    std::ofstream(transmitted / name_of(kClient), std::ios::binary) << bytes;
    EXPECT_EQ(read().refused, 1);
    EXPECT_NE(last_error().find("linha 2"), std::string::npos) << last_error();
    EXPECT_EQ(stored(), before);
}

TEST_F(History, AbandonedReadingWritesNothing) {
    dec(name_of(kClient), complete_file(kClient));
    op.escape_after(1);
    op.answer("S");
    const HistoryCounts c = read();
    EXPECT_TRUE(c.abandoned);
    EXPECT_TRUE(stored().empty());
}

TEST_F(History, TheFilingProgramOfEachYear) {
    const fs::path program = root / "RFB" / "IRPF2021";
    fs::create_directories(program / "aplicacao" / "dados");
    fs::create_directories(root / "RFB" / "IRPF2017" / "Transmitidas");
    const std::string rotajava = (program / "aplicacao" / "dados").string();
    EXPECT_EQ(transmitted_folder_of(rotajava, 2017), (root / "RFB" / "IRPF2017" / "Transmitidas").string());
    EXPECT_EQ(transmitted_folder_of(rotajava, 2018), (root / "RFB" / "IRPF2018" / "TRANSMITIDAS").string());
    // Only the program's own folder changes, never another "20" of the path.
    EXPECT_EQ(transmitted_folder_of("/c2020/IRPF2020x/IRPF2021/aplicacao", 2016), "/c2020/IRPF2020x/IRPF2016/TRANSMITIDAS");
    EXPECT_EQ(transmitted_folder_of("/c2020/programa/aplicacao", 2016), "");
}

}  // namespace
}  // namespace tarvo::import::test
