#pragma once

#include <cstddef>
#include <string>

// Line ends of ASCII (TYPE A) file data: the wire carries CR LF, local text files end their
// lines with LF. Data comes in pieces, so the converter keeps what a piece's last byte leaves
// open: a CR LF split between two pieces is still one line end.
class CLineEndConverter {
public:
    enum class Direction {
        ToLocal, // CR LF becomes LF; a lone CR or a lone LF stays as it is
        ToWire,  // LF becomes CR LF; an existing CR LF is not doubled
    };

    explicit CLineEndConverter(Direction direction) : m_direction(direction) {}

    // Appends the converted piece to `out`.
    void Convert(const char* data, std::size_t length, std::string& out);
    // The data has ended: appends what was held back (a last lone CR).
    void Finish(std::string& out);

private:
    Direction m_direction;
    // ToLocal: a CR ended the last piece and has not been written yet. ToWire: the last byte
    // written was a CR.
    bool m_afterCr = false;
};
