#include "core/text.h"
#include "import/assets.h"
#include "import/conversion.h"
#include "import/import.h"
#include "import/readers.h"

namespace tarvo::import {

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::AssetsText: return "bens-txt";
        case Kind::AssetsXml: return "bens-xml";
        case Kind::CarneLeao: return "leao";
        case Kind::Ecac: return "ecac";
        case Kind::Lcdpr: return "lcdpr";
        case Kind::Declaration: return "dec";
        case Kind::Receipts: return "recibo";
        case Kind::Individuals: return "rendpf";
        case Kind::CarneLeaoProgram: return "leao-prog";
        case Kind::CashBookProgram: return "rural-prog";
        case Kind::Prefilled: return "pre";
        case Kind::Gains: return "gcap";
        case Kind::Rural: return "rural";
    }
    return "";
}

bool kind_of(const std::string& name, Kind& out) {
    for (Kind k : {Kind::AssetsText, Kind::AssetsXml, Kind::CarneLeao, Kind::Ecac, Kind::Lcdpr, Kind::Declaration, Kind::Receipts, Kind::Individuals, Kind::CarneLeaoProgram, Kind::CashBookProgram, Kind::Prefilled,
                   Kind::Gains, Kind::Rural})
        if (name == kind_name(k)) {
            out = k;
            return true;
        }
    return false;
}

std::vector<Outcome> CONVARQ(ImportEnv& env, Kind kind, const std::string& path) {
    switch (kind) {
        case Kind::AssetsText: return {LE_TXT(env, path, env.variant)};
        case Kind::AssetsXml: return {LE_XML(env, path)};
        case Kind::CarneLeao: return {LE_LEAO(env, path)};
        case Kind::Ecac: return LE_ECAC(env, path);
        case Kind::Lcdpr: return {LE_LCDPR(env, path)};
        case Kind::Declaration: return {FAZCONV(env, kConvDeclaration, path)};
        case Kind::Receipts: return {FAZCONV(env, kConvReceipts, path)};
        case Kind::Individuals: return {FAZCONV(env, kConvIndividuals, path)};
        case Kind::CarneLeaoProgram: return {FAZCONV(env, kConvCarneLeao, path)};
        case Kind::CashBookProgram: return {FAZCONV(env, kConvCashBook, path)};
        case Kind::Prefilled: return {FAZCONV(env, kConvPrefilled, path)};
        case Kind::Gains: return {FAZCONV(env, kConvGains, path)};
        case Kind::Rural: return {FAZCONV(env, kConvRural, path)};
    }
    return {};
}

}  // namespace tarvo::import
