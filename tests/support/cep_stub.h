// A stub of the postal-code service on a loopback port (cpp-httplib): /web_cep.php answers
// by the query's CEP from a table of replies; the service's XML document in Windows-1252.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "core/cp850.h"

namespace tarvo::test {

// Windows-1252 bytes of a UTF-8 literal (the Portuguese letters are all in its Latin-1 half).
inline std::string win1252(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) out.push_back(char(decode_utf8(utf8, i)));
    return out;
}

// The service's XML document, in Windows-1252 as the service sends it.
inline std::string cep_xml(const std::string& code, const std::string& text, const std::string& uf, const std::string& city,
                    const std::string& type, const std::string& street, const std::string& district) {
    return win1252("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<webservicecep>\n<uf>" + uf + "</uf>\n<cidade>" +
                   city + "</cidade>\n<bairro>" + district + "</bairro>\n<tipo_logradouro>" + type +
                   "</tipo_logradouro>\n<logradouro>" + street + "</logradouro>\n<resultado>" + code +
                   "</resultado>\n<resultado_txt>" + text + "</resultado_txt>\n</webservicecep>");
}

struct StubReply {
    int status = 200;
    std::string body;
    bool silent = false;  // never answers (until the stub ends)
};

// The postal-code service: answers /web_cep.php by the query's CEP; a silent CEP holds
// the request until the stub ends.
class CepStub {
public:
    explicit CepStub(std::map<std::string, StubReply> replies) : replies_(std::move(replies)) {
        server_.Get("/web_cep.php", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                queries_.push_back(req.get_param_value("cep") + "&" + req.get_param_value("formato"));
            }
            const auto it = replies_.find(req.get_param_value("cep"));
            if (it == replies_.end()) {
                res.status = 404;
                return;
            }
            if (it->second.silent) {
                std::unique_lock<std::mutex> lock(mutex_);
                released_.wait_for(lock, std::chrono::seconds(30), [this] { return ending_; });
                return;
            }
            res.status = it->second.status;
            res.set_content(it->second.body, "text/xml; charset=iso-8859-1");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~CepStub() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ending_ = true;
        }
        released_.notify_all();
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::vector<std::string> queries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return queries_;
    }

private:
    std::map<std::string, StubReply> replies_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    bool ending_ = false;
    std::vector<std::string> queries_;
};

}  // namespace tarvo::test
