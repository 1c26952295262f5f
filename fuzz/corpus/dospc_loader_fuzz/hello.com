º´	Í!¸LÍ!hello, PC
$