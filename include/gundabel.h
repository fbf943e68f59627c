/*
 * Gundabel: the CT-e transmission library. Sends a message of the CT-e
 * standard to the web service of a state authority (SOAP 1.2 over HTTPS with
 * the person's client certificate) and hands back the authority's answer.
 *
 * Seven services, each as a message function (text in, text out) and as a
 * file function (file in, file out). Their arguments, after the message or
 * the two paths:
 *   iUF                   state code of the national CT-e standard (selects
 *                         the authority and is written into cUF);
 *   iTipo                 1 production, 2 homologation;
 *   iReservado            never read;
 *   pVersaoDados          the versaoDados text of the envelope header;
 *   bEnderecoAlternativo  flag (only the low byte is read): alternative
 *                         addresses, of which there are none (-5);
 *   bRetornoCompleto      flag (only the low byte is read): hand back the
 *                         whole exchange (request, then answer as received)
 *                         instead of the answer element.
 *
 * Every text at this boundary is Windows-1252, paths included: a host on
 * Linux that holds its paths as UTF-8 converts them first. A path the
 * library reads that is given as UTF-8 is still used when its Windows-1252
 * reading names no file and only the bytes as given do.
 *
 * Texts are zero-terminated Windows-1252; a null text reads as "". A text
 * that a message function returns belongs to the library: it stays valid
 * until the same thread calls into the library again; copy it before that
 * and never free it. A result that begins with "-" is an error text: "-3"
 * unknown iTipo, "-4" unknown iUF, "-5" no addresses, "-1" any failure of the
 * exchange followed by its message. Otherwise it is the XML declaration and
 * the answer element, or the whole exchange.
 *
 * File functions read pArquivoEntrada and write pArquivoSaida (deleted first
 * when it is another file than the input; an output that names the input
 * file itself is only ever replaced by an answer). They return 0 (answer written as UTF-8 behind a byte-order
 * mark), -1 (no input file), -2 (an error text, written as it is), -3 (the
 * input could not be read, the answer not converted or the output not
 * written; no output file is left then, but for an output refused as it
 * stands). They keep no pointer after they return. An output path that
 * names a device, a FIFO or a socket, by itself or through links, gives -3
 * before anything is sent and is left as it is; so does an existing file
 * there that the caller may not write (a colleague's read-only answer, by
 * itself or behind a link), and a file or a symbolic link of another user
 * (neither the caller's nor the folder owner's) in a folder with the sticky
 * bit where everybody, or a whole group, may create files, as /tmp.
 *
 * Calls may show modal windows on the calling thread (the certificate
 * picker, message boxes). Make one call into the library at a time.
 */
#ifndef GUNDABEL_H
#define GUNDABEL_H

#include <stdint.h>

#if defined(__GNUC__)
#define GUNDABEL_API __attribute__((visibility("default")))
#else
#define GUNDABEL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t GUNDABEL_HRESULT;

/* Registration functions of an in-process server with no class behind them:
 * they keep no pointer and own nothing. */
GUNDABEL_API GUNDABEL_HRESULT DllUnregisterServer(void);
GUNDABEL_API GUNDABEL_HRESULT DllRegisterServer(void);
GUNDABEL_API GUNDABEL_HRESULT DllCanUnloadNow(void);
/* Clears *ppv (when not null) and answers CLASS_E_CLASSNOTAVAILABLE; reads
 * neither rclsid nor riid. */
GUNDABEL_API GUNDABEL_HRESULT DllGetClassObject(const void* rclsid, const void* riid, void** ppv);

/* Message functions. An answer body larger than 64 MiB is refused while it
 * arrives (or at once when its Content-Length announces more): the result is
 * the "-1" text naming the limit. An answer that ends inside its SOAP
 * envelope (the connection closed too soon) is the "-1" text naming the cut. */

/* Sending a batch of CT-e (enviCTe): answer element retEnviCte. The result
 * belongs to the library until this thread's next call into it. */
GUNDABEL_API const char* fncCTeRecepcao(const char* pXML, int32_t iUF, int32_t iTipo, int32_t iReservado,
                                        const char* pVersaoDados, int32_t bEnderecoAlternativo,
                                        int32_t bRetornoCompleto);
/* Cancelling a CT-e: answer element retCancCTe. The result belongs to the
 * library until this thread's next call into it. */
GUNDABEL_API const char* fncCTeCancelamento(const char* pXML, int32_t iUF, int32_t iTipo, int32_t iReservado,
                                            const char* pVersaoDados, int32_t bEnderecoAlternativo,
                                            int32_t bRetornoCompleto);
/* Status of a CT-e by its key (consSitCTe): answer element retConsSitCTe. The
 * result belongs to the library until this thread's next call into it. */
GUNDABEL_API const char* fncCTeConsulta(const char* pXML, int32_t iUF, int32_t iTipo, int32_t iReservado,
                                        const char* pVersaoDados, int32_t bEnderecoAlternativo,
                                        int32_t bRetornoCompleto);
/* Voiding a range of numbers: answer element retInutCTe. The result belongs
 * to the library until this thread's next call into it. */
GUNDABEL_API const char* fncCTeInutilizacao(const char* pXML, int32_t iUF, int32_t iTipo, int32_t iReservado,
                                            const char* pVersaoDados, int32_t bEnderecoAlternativo,
                                            int32_t bRetornoCompleto);
/* Result of a batch by its receipt (consReciCTe): answer element
 * retConsReciCTe. The result belongs to the library until this thread's next
 * call into it. */
GUNDABEL_API const char* fncCTeRetRecepcao(const char* pXML, int32_t iUF, int32_t iTipo, int32_t iReservado,
                                           const char* pVersaoDados, int32_t bEnderecoAlternativo,
                                           int32_t bRetornoCompleto);
/* Status of the authority's service (consStatServCte): answer element
 * retConsStatServCte. The result belongs to the library until this thread's
 * next call into it. */
GUNDABEL_API const char* fncCTeStatusServico(const char* pXML, int32_t iUF, int32_t iTipo, int32_t iReservado,
                                             const char* pVersaoDados, int32_t bEnderecoAlternativo,
                                             int32_t bRetornoCompleto);
/* Sending an event (eventoCTe): answer element retEventoCTe. The result
 * belongs to the library until this thread's next call into it. */
GUNDABEL_API const char* fncCTeRecepcaoEvento(const char* pXML, int32_t iUF, int32_t iTipo, int32_t iReservado,
                                              const char* pVersaoDados, int32_t bEnderecoAlternativo,
                                              int32_t bRetornoCompleto);

/* File functions. The input is read before anything else happens; a path
 * to read that names no file in Windows-1252 but does as the UTF-8 bytes a
 * Linux host passes is read as those bytes. An output that is another file
 * than the input is deleted first; an output that names the input file
 * itself (the same path, a symbolic or hard link, another spelling) is never
 * deleted: an answer replaces it (a symbolic link stays and the file it names
 * gets the answer; a file with several hard links is written over and keeps
 * them, so every name of it shows the answer and the document is gone), and
 * on an error text (-2) the document is left as it was. An output that the
 * caller may not write is never deleted: -3, and it stays as it was. With
 * bRetornoCompleto set, or for an answer without its answer element, the
 * file holds the request converted to UTF-8 and the answer as it arrived, so
 * it is UTF-8 throughout. */

/* fncCTeRecepcao from file to file; the caller keeps its paths, the library
 * keeps nothing. */
GUNDABEL_API int32_t fncCteRecepcaoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF,
                                        int32_t iTipo, int32_t iReservado, const char* pVersaoDados,
                                        int32_t bEnderecoAlternativo, int32_t bRetornoCompleto);
/* fncCTeCancelamento from file to file; the caller keeps its paths, the
 * library keeps nothing. */
GUNDABEL_API int32_t fncCteCancelamentoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF,
                                            int32_t iTipo, int32_t iReservado, const char* pVersaoDados,
                                            int32_t bEnderecoAlternativo, int32_t bRetornoCompleto);
/* fncCTeConsulta from file to file; the caller keeps its paths, the library
 * keeps nothing. */
GUNDABEL_API int32_t fncCteConsultaPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF,
                                        int32_t iTipo, int32_t iReservado, const char* pVersaoDados,
                                        int32_t bEnderecoAlternativo, int32_t bRetornoCompleto);
/* fncCTeInutilizacao from file to file; the caller keeps its paths, the
 * library keeps nothing. */
GUNDABEL_API int32_t fncCteInutilizacaoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF,
                                            int32_t iTipo, int32_t iReservado, const char* pVersaoDados,
                                            int32_t bEnderecoAlternativo, int32_t bRetornoCompleto);
/* fncCTeRetRecepcao from file to file; the caller keeps its paths, the
 * library keeps nothing. */
GUNDABEL_API int32_t fncCteRetRecepcaoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF,
                                           int32_t iTipo, int32_t iReservado, const char* pVersaoDados,
                                           int32_t bEnderecoAlternativo, int32_t bRetornoCompleto);
/* fncCTeStatusServico from file to file; the caller keeps its paths, the
 * library keeps nothing. */
GUNDABEL_API int32_t fncCteStatusServicoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF,
                                             int32_t iTipo, int32_t iReservado, const char* pVersaoDados,
                                             int32_t bEnderecoAlternativo, int32_t bRetornoCompleto);
/* fncCTeRecepcaoEvento from file to file; the caller keeps its paths, the
 * library keeps nothing. */
GUNDABEL_API int32_t fncCteRecepcaoEventoPath(const char* pArquivoEntrada, const char* pArquivoSaida, int32_t iUF,
                                              int32_t iTipo, int32_t iReservado, const char* pVersaoDados,
                                              int32_t bEnderecoAlternativo, int32_t bRetornoCompleto);

#ifdef __cplusplus
}
#endif

#endif /* GUNDABEL_H */
