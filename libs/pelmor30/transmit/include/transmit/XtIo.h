// The byte-level input and output layer of transmit files: primitive readers and writers per
// field kind, for the layout the preamble named. Node handlers and schema checks call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// fwrite-shaped output function: (buffer, element size, count, stream) -> elements written.
using XtWriteFunction = std::size_t (*)(const void*, std::size_t, std::size_t, std::FILE*);

bool osd_SetStream(std::FILE* stream);
int osd_SelectLayout();
void osd_SetByteSwap(int flag);
int osd_GetByteSwap();
int osd_GetStatus();
void osd_SetIndexOffset(std::uint32_t offset);
int osd_NextChar();
int osd_GetBytes(int n, void* dest);
bool osd_NextIsBlank();

double osd_GetReal();
int osd_GetByte();
int osd_GetShorts(int n, std::int16_t* dest);
std::uint64_t osd_GetPointer();
int osd_GetLogical();
int osd_GetReals(int n, double* dest);
int osd_GetShort();
int osd_GetInt();
int osd_GetString(int n, char* dest);  // dest holds n + 1 bytes
int osd_GetChar();
std::int64_t osd_GetCount();
int osd_GetLetter();
void osd_GetVector(double out[3]);
int xt_get_interval(double out[2]);

void osd_SetWriteFunction(XtWriteFunction function);
// Non-zero: the pointer writer writes 0 for every node outside the current selection (the
// marking of xt_mark_reachable_nodes); 0: every pointer as it is.
void osd_SetSelection(int selective);
int osd_PutByte(int value);
int osd_PutShort(int value);
int osd_PutInt(std::int32_t value);
int osd_PutPointer(std::uint64_t index);
int osd_PutReal(double value);
int osd_PutString(int n, const char* text);
int osd_PutLogical(int value);
int osd_PutChar(int value);
int xt_put_interval(const double value[2]);
int osd_PutLine(const char* text);
int osd_Flush();
void xt_put_schema_mark(int type);
void xt_put_list_schema_block();
