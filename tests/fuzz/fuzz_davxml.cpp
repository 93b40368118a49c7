// Any bytes as a server's WebDAV answer: read or refused, within the limits, never a crash.
#include "carddav/DavXml.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    DavXml::Limits limits;
    limits.maxResponses = 64;
    const DavXml::Answer answer = DavXml::parseMultistatus(xml, limits);
    if (answer.ok && answer.responses.size() > limits.maxResponses)
        std::abort();
    if (!answer.ok && answer.error.isEmpty())
        std::abort(); // a refusal always says why
    return 0;
}
