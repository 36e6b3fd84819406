// Translation unit of libvanteq.so itself; the code lives in the folder
// libraries, the C interface among them, which the link pulls in.
