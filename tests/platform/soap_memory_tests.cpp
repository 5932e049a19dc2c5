// The memory that reading a SOAP reply takes. This program replaces malloc
// and its kin by glibc's own, counting the bytes in use and their peak, so
// that a bound is measured by the allocator, not by the clock.
#include "SampleTypes.h"

#include "soap/Registry.h"
#include "soap/SoapClient.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
void __libc_free(void*);
}

namespace {

std::atomic<std::size_t> g_inUse{0}, g_peak{0};

void* counted(void* p)
{
    if (p) {
        const std::size_t n = malloc_usable_size(p);
        const std::size_t now = g_inUse.fetch_add(n) + n;
        std::size_t peak = g_peak.load();
        while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
        }
    }
    return p;
}

} // namespace

extern "C" {
void* malloc(size_t n) { return counted(__libc_malloc(n)); }
void* calloc(size_t n, size_t size) { return counted(__libc_calloc(n, size)); }
void* memalign(size_t align, size_t n) { return counted(__libc_memalign(align, n)); }
void* aligned_alloc(size_t align, size_t n) { return counted(__libc_memalign(align, n)); }
void* valloc(size_t n) { return counted(__libc_valloc(n)); }
void* pvalloc(size_t n) { return counted(__libc_pvalloc(n)); }
int posix_memalign(void** out, size_t align, size_t n)
{
    void* p = counted(__libc_memalign(align, n));
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* realloc(void* p, size_t n)
{
    const std::size_t old = p ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, n);
    if (!q && n) return nullptr;  // p is left as it was
    g_inUse.fetch_sub(old);
    return counted(q);
}
void* reallocarray(void* p, size_t n, size_t size)
{
    size_t bytes;
    if (__builtin_mul_overflow(n, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, bytes);
}
void free(void* p)
{
    if (p) g_inUse.fetch_sub(malloc_usable_size(p));
    __libc_free(p);
}
}

using namespace korvo;
using namespace korvo::soap;
using namespace korvo::sample;

namespace {

const TMethodDesc kMethods[] = {{"Pedido", nullptr, 0, {Kind::Record, &Pedido2::SoapInfo}}};
const TIntfInfo kRpc = {"IRpcMemoria", kMethods, 1};

// An rpc/encoded reply whose return value is `ret`, after the header given.
std::string Reply(const std::string& ret, const std::string& header = {})
{
    return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">" + header + "<SOAP-ENV:Body>"
           "<NS1:PedidoResponse xmlns:NS1=\"urn:rpc/\">" + ret + "</NS1:PedidoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// `levels` elements, each within the one before.
std::string Nested(int levels, const std::string& open, const std::string& close)
{
    std::string xml;
    for (int i = 0; i < levels; ++i) xml += open;
    for (int i = 0; i < levels; ++i) xml += close;
    return xml;
}

struct Reading {
    std::size_t peak = 0;   // bytes held at the peak beyond those in use before
    std::size_t items = 0;  // of the order read
    std::string numero;
    std::string error;      // empty when the reply was read
};

class SoapMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            RegisterSampleTypes();
            InvRegistry().RegisterInterface(kRpc, "urn:rpc/", "utf-8");
            InvRegistry().RegisterHeaderClass(kRpc, Sessao::SoapInfo, "Sessao", "urn:rpc/");
            return true;
        }();
        (void)registered;
    }
    static Reading read(const std::string& xml)
    {
        Reading out;
        THTTPRIO rio(kRpc, "http://127.0.0.1:1/");
        const std::size_t before = g_inUse.load();
        g_peak.store(before);
        try {
            auto obj = rio.ParseResponse(kMethods[0], xml);
            if (auto* p = static_cast<Pedido2*>(obj.get())) {
                out.items = p->Itens().size();
                out.numero = p->Numero();
            }
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        out.peak = g_peak.load() - before;
        return out;
    }
};

} // namespace

TEST_F(SoapMemoryTest, DeeplyNestedRepliesAreRefusedWithinLittleMemory)
{
    struct Case { std::string ret; std::size_t atLeast; std::string error; };
    const Case cases[] = {
        // 20,000 arrays each within the one before: 1.5 MiB
        {"<return>" + Nested(20000, "<item xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[1]\">", "</item>") +
             "</return>", 1500000, "O XML aninha mais de 256 elementos"},
        // 20,000 elements each declaring a namespace: 527 KiB, refused at
        // the thousandth declaration in scope, before it is read
        {"<return>" + Nested(20000, "<p:x xmlns:p=\"urn:p\">", "</p:x>") + "</return>", 520000,
         "O XML tem mais de 1000 declarações de namespace em vigor num elemento"},
    };
    for (const auto& c : cases) {
        const std::string xml = Reply(c.ret);
        ASSERT_GE(xml.size(), c.atLeast);
        const Reading r = read(xml);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_LT(r.peak, 64u << 20) << xml.size() << " bytes";
    }
}

TEST_F(SoapMemoryTest, AttributesAndNamespacesCostMemoryInProportionToTheReply)
{
    // Within the depth bound: 250 elements each within the one before, each
    // declaring a namespace of 8 KiB and carrying an attribute in it.
    const std::string uri = "urn:" + std::string(8192, 'u');
    std::string open, close;
    for (int i = 0; i < 250; ++i) {
        open += "<p:x xmlns:p=\"" + uri + std::to_string(i) + "\" p:a=\"" + std::to_string(i) + "\">";
        close += "</p:x>";
    }
    const std::string xml = Reply("<return><Numero>7</Numero><Novo>" + open + close + "</Novo></return>");
    const Reading r = read(xml);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.numero, "7");
    EXPECT_LE(r.peak, 6 * xml.size()) << xml.size() << " bytes";
}

TEST_F(SoapMemoryTest, AReplyOfManyRecordsCostsASmallMultipleOfItsSize)
{
    // An order of 100,000 items: bare, and typed as rpc/encoded values are.
    auto order = [](bool typed) {
        std::string items;
        for (int i = 0; i < 100000; ++i)
            items += typed ? "<item xsi:type=\"NS2:Item\"><Codigo xsi:type=\"xsd:int\">" + std::to_string(i) + "</Codigo></item>"
                           : "<Item><Codigo>" + std::to_string(i % 10) + "</Codigo></Item>";
        return Reply(std::string(typed ? "<return xsi:type=\"NS2:Pedido\" xmlns:NS2=\"urn:x\">" : "<return>") +
                     "<Numero>7</Numero><Itens>" + items + "</Itens></return>");
    };
    for (bool typed : {false, true}) {
        const std::string xml = order(typed);
        const Reading r = read(xml);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.items, 100000u);
        EXPECT_LE(r.peak, 10 * xml.size()) << xml.size() << " bytes, typed " << typed;
    }
}

TEST_F(SoapMemoryTest, HeadersAreReadOrReadPastWithinLittleMemory)
{
    const std::string deep = Nested(20000, "<a>", "</a>");
    struct Case { std::string header, error; };
    const Case cases[] = {
        // 20,000 elements each within the one before, in an unknown header and in a registered one
        {"<SOAP-ENV:Header><x:Rastro xmlns:x=\"urn:x\">" + deep + "</x:Rastro></SOAP-ENV:Header>",
         "O XML aninha mais de 256 elementos"},
        {"<SOAP-ENV:Header><s:Sessao xmlns:s=\"urn:rpc/\">" + deep + "</s:Sessao></SOAP-ENV:Header>",
         "O XML aninha mais de 256 elementos"},
        // within the bound, an unknown header of 250 levels and 1 MiB of text is read past, kept nowhere
        {"<SOAP-ENV:Header><x:Rastro xmlns:x=\"urn:x\">" + Nested(250, "<a>", "</a>").insert(750, std::string(1u << 20, 't')) +
             "</x:Rastro></SOAP-ENV:Header>",
         ""},
    };
    for (const auto& c : cases) {
        const std::string xml = Reply("<return><Numero>7</Numero></return>", c.header);
        const Reading r = read(xml);
        if (c.error.empty()) {
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.numero, "7");
        } else {
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
        EXPECT_LE(r.peak, 6 * xml.size()) << xml.size() << " bytes";
    }
}
