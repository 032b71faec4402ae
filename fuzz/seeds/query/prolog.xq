define element b { xsd:int }
define type t { (element b | text)* }
define global $d { kvu:document-sax("d.xml") }
define key "k" { $d//b } { . }
define function f($n as xs:int) as xs:int { if ($n < 2) then 1 else $n * f($n - 1) }
f(3), kvu:keyref("k", "2"), assert as (element b <: type t); delete $d//b
